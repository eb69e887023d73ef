/*
 * Shows web links in a text view as underlined runs and reports taps on them.
 * addURLWithTappableText finds the links, drops those that are not web addresses and gives each of
 * the rest a fresh UUID. It builds the text with these ids in the links' places, then swaps each
 * id for the link's words, marked with an attribute named after the id. The same ids key the map
 * kept on the view's recognizer, which is how textTouched gets from the tapped character to the
 * link's address and the callback.
 */
#include "util/CRVNTappableURL.h"

#include "platform/foundation/UUID.h"
#include "platform/graphics/AttributedString.h"
#include "util/CRVNLinkDetector.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::string lowercased(std::string_view text)
{
    std::string lower(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // the bytes of non-ASCII UTF-8 text can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The web address a link stands for: an http or https URL as written, a "www." address under
// http. Links of any other scheme (tel, file, javascript, the application's own...) answer
// nothing: the texts come from services and providers, and only web pages may be opened from them.
std::optional<fnd::URL> webAddressOfLink(std::string_view linkText)
{
    if (lowercased(linkText.substr(0, 4)) == "www.")
        return fnd::URL::parse("http://" + std::string(linkText));
    auto url = fnd::URL::parse(linkText);
    if (!url || !url->scheme())
        return std::nullopt;
    const std::string scheme = lowercased(*url->scheme());
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    return url;
}

struct Link {
    std::string id;
    std::string text;
};

// The text with each link replaced by its id. Links are replaced where the detector found them, so
// a link that also appears inside a longer one is not mistaken for it.
std::string stringByReplacingURLOccurencesForTheirUniqueIDWithText(std::string_view text, const std::vector<gfx::TextRange>& ranges,
    const std::vector<Link>& links)
{
    std::string replaced;
    size_t position = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        replaced.append(text.substr(position, ranges[i].location - position));
        replaced.append(links[i].id);
        position = ranges[i].end();
    }
    replaced.append(text.substr(position));
    return replaced;
}

void setAttributedTextWithText(ui::TextView& textView, const std::string& text, const std::vector<Link>& links,
    const gfx::ParagraphStyle& paragraphStyle, const gfx::Font& font, const gfx::Color& fontColor)
{
    const gfx::TextAttributes plain = gfx::TextAttributes::withFont(font, fontColor);
    gfx::AttributedString attributed(text, plain);
    for (const auto& link : links) {
        // Each id is searched for anew because the replacements before it have shifted the text.
        // Searching for the id rather than the link's words keeps two links with equal words
        // apart.
        auto at = attributed.string().find(link.id);
        if (at == std::string::npos)
            continue;
        gfx::TextAttributes linkAttributes = plain;
        linkAttributes.underlineStyle = gfx::UnderlineStyle::Single;
        linkAttributes.custom[link.id] = true;
        attributed.replaceCharactersInRange({ at, link.id.size() }, gfx::AttributedString(link.text, linkAttributes));
    }
    gfx::TextAttributes paragraph;
    paragraph.paragraphStyle = paragraphStyle;
    // Added after the replacements, so that the length is the final one and the links' runs, built
    // without a paragraph style, get it too.
    attributed.addAttributes(paragraph, { 0, attributed.length() });
    textView.setAttributedText(std::move(attributed));
}

} // namespace

CRVNTappableURLGestureRecognizer::CRVNTappableURLGestureRecognizer()
    : ui::TapGestureRecognizer([](ui::GestureRecognizer& recognizer) {
        if (auto* textView = dynamic_cast<ui::TextView*>(recognizer.view()))
            textTouched(*textView, recognizer);
    })
{
}

std::shared_ptr<CRVNTappableURLGestureRecognizer> tappableURLGestureRecognizer(const ui::TextView& textView)
{
    for (const auto& recognizer : textView.gestureRecognizers()) {
        if (auto links = std::dynamic_pointer_cast<CRVNTappableURLGestureRecognizer>(recognizer))
            return links;
    }
    return nullptr;
}

void addURLWithTappableText(ui::TextView& textView, std::string_view text, const gfx::ParagraphStyle& paragraphStyle,
    const gfx::Font& font, const gfx::Color& fontColor, CRVNURLTappedBlock onURLTapBlock)
{
    auto recognizer = tappableURLGestureRecognizer(textView);
    if (!recognizer) {
        recognizer = std::make_shared<CRVNTappableURLGestureRecognizer>();
        textView.addGestureRecognizer(recognizer);
    }
    recognizer->setOnURLTappedBlock(std::move(onURLTapBlock));

    auto ranges = detectLinks(text);
    // Filtering before the ids are handed out keeps ranges and links the same length and in step,
    // as the replacement by index requires.
    std::erase_if(ranges, [text](const gfx::TextRange& range) { return !webAddressOfLink(text.substr(range.location, range.length)); });
    std::vector<Link> links;
    std::map<std::string, std::string> urlsStringPerID;
    for (const auto& range : ranges) {
        Link link { fnd::UUID::create().uuidString(), std::string(text.substr(range.location, range.length)) };
        // The map copies the id and the words here, before the link is moved into the vector.
        urlsStringPerID.emplace(link.id, link.text);
        links.push_back(std::move(link));
    }
    std::string replaced = stringByReplacingURLOccurencesForTheirUniqueIDWithText(text, ranges, links);
    recognizer->setUrlsStringPerID(std::move(urlsStringPerID));
    setAttributedTextWithText(textView, replaced, links, paragraphStyle, font, fontColor);
}

void textTouched(ui::TextView& textView, const ui::GestureRecognizer& recognizer)
{
    auto links = tappableURLGestureRecognizer(textView);
    if (!links)
        return;
    size_t index = textView.characterIndexAtPoint(recognizer.locationInView(&textView));
    gfx::AttributedString text = textView.attributedText();
    // Stops a tap that maps to no character, and any tap on an empty text, whose length is 0,
    // before attributes are looked up.
    if (index >= text.length())
        return;
    const gfx::TextAttributes& attributes = text.attributesAtIndex(index);
    // A link's run carries its own id alone, so the first match settles the tap and the loop ends
    // there, even with no callback set.
    for (const auto& [id, linkText] : links->urlsStringPerID()) {
        if (!attributes.customAttribute(id))
            continue;
        auto url = webAddressOfLink(linkText);
        if (url && links->onURLTappedBlock()) {
            auto block = links->onURLTappedBlock(); // the callback may replace the links
            block(*url);
        }
        return;
    }
}
