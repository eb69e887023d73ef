/*
 * Builds two wrapping labels and a read-only text view with two links, then stacks them with
 * constraints. create() runs loadContent first, since setupConstraints uses the three views, and
 * only once a shared_ptr owns the object, since loadContent calls shared_from_this. A tapped link
 * comes back through textViewShouldInteractWithURL, which either tells the weakly held delegate or
 * returns true to let the link open.
 */
#include "settings/CRVNFeedbackCopyWrites.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"

#include <strings.h>

namespace {

// Shared by both labels and the text view, so a change of spacing or wrapping here reaches all
// three.
gfx::TextAttributes copyAttributes(double size)
{
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::fontWithName(CRVNFeedbackCopyWrites::kFontName, size);
    gfx::ParagraphStyle paragraph;
    paragraph.lineSpacing = CRVNFeedbackCopyWrites::kLineSpacing;
    paragraph.lineBreakMode = gfx::LineBreakMode::WordWrapping;
    attributes.paragraphStyle = paragraph;
    return attributes;
}

std::shared_ptr<ui::Label> copyLabel(std::string_view text, double size)
{
    auto label = ui::Label::create();
    label->setAttributedText(gfx::AttributedString(std::string(text), copyAttributes(size)));
    label->setLineBreakMode(gfx::LineBreakMode::WordWrapping);
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

// Marks the first occurrence of `word` in the text as a link to `url`.
void addLink(gfx::AttributedString& text, std::string_view word, const std::string& url)
{
    // The match is case-sensitive. In the support sentence "Help" is found at position 80, giving
    // the range { 80, 4 }; a word that is absent adds no link.
    const size_t at = text.string().find(word);
    if (at != std::string::npos)
        text.addAttribute(ui::NSLinkAttributeName, url, { at, word.size() });
}

} // namespace

std::shared_ptr<CRVNFeedbackCopyWrites> CRVNFeedbackCopyWrites::create()
{
    auto copy = std::make_shared<CRVNFeedbackCopyWrites>();
    copy->loadContent();
    copy->setupConstraints();
    return copy;
}

std::string CRVNFeedbackCopyWrites::helpURL()
{
    return fnd::format("%@://%@", std::string(kActionScheme), std::string(kHelpHost));
}

std::string CRVNFeedbackCopyWrites::telephoneURL()
{
    return fnd::format("tel://%@", std::string(kCustomerServiceNumber));
}

void CRVNFeedbackCopyWrites::loadContent()
{
    m_introCopyLabel = copyLabel(kIntroText, kIntroFontSize);
    m_bodyCopyLabel = copyLabel(kBodyText, kBodyFontSize);

    gfx::AttributedString support(std::string(kSupportText) + std::string(kCustomerServiceNumber), copyAttributes(kBodyFontSize));
    addLink(support, kHelpHost, helpURL());
    addLink(support, kCustomerServiceNumber, telephoneURL());
    m_textView = ui::TextView::create();
    m_textView->setAttributedText(support);
    gfx::TextAttributes linkLook;
    linkLook.foregroundColor = gfx::Color::rgb255(9, 183, 194);
    m_textView->setLinkTextAttributes(linkLook);
    m_textView->setEditable(false);
    m_textView->setScrollEnabled(false);
    // Without padding or insets the text lines up with the labels above it.
    m_textView->setLineFragmentPadding(0);
    m_textView->setTextContainerInset({ 0, 0, 0, 0 });
    // Two casts are needed: first down to this class, then up to its separate TextViewDelegate
    // base.
    m_textView->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(std::static_pointer_cast<CRVNFeedbackCopyWrites>(shared_from_this())));
    m_textView->setTranslatesAutoresizingMaskIntoConstraints(false);

    addSubview(m_introCopyLabel);
    addSubview(m_bodyCopyLabel);
    addSubview(m_textView);
}

void CRVNFeedbackCopyWrites::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "introCopyLabel", m_introCopyLabel }, { "bodyCopyLabel", m_bodyCopyLabel },
        { "textView", m_textView } };
    const ui::LayoutConstraint::MetricMap metrics { { "gap", kGap } };
    for (const char* format : { "V:|-gap-[introCopyLabel]-gap-[bodyCopyLabel]-gap-[textView]|", "H:|[introCopyLabel]|", "H:|[bodyCopyLabel]|",
             "H:|[textView]|" })
        addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
}

void CRVNFeedbackCopyWrites::layoutSubviews()
{
    ui::View::layoutSubviews();
    // Runs after the base layout, which settles the widths. A width is set only when it differs,
    // so a repeated pass changes nothing, and the null check covers a layout before loadContent.
    for (const auto& label : { m_introCopyLabel, m_bodyCopyLabel }) {
        if (label && label->bounds().width() > 0 && label->preferredMaxLayoutWidth() != label->bounds().width())
            label->setPreferredMaxLayoutWidth(label->bounds().width());
    }
}

bool CRVNFeedbackCopyWrites::textViewShouldInteractWithURL(ui::TextView&, const std::string& url, ui::TextRange)
{
    auto parsed = fnd::URL::parse(url);
    // A URL that does not parse or has no scheme counts as an ordinary link and returns true. The
    // scheme is compared without regard to case, so "crvnaction" matches as well.
    if (!parsed || !parsed->scheme() || strcasecmp(parsed->scheme()->c_str(), std::string(kActionScheme).c_str()) != 0)
        return true;
    if (parsed->host() == std::string(kHelpHost)) {
        if (auto delegate = m_delegate.lock())
            delegate->helpButtonClicked();
    }
    // Also reached with another host or when the delegate is gone: the tap then does nothing.
    return false;
}
