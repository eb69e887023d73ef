/*
 * Turns HTML text into a laid-out page that can be drawn, hit-tested and have its forms submitted,
 * with litehtml doing the parsing, layout and painting. Creation first bounds the markup, then
 * lets litehtml parse and render it while calling back into the container, which measures fonts,
 * resolves URLs and records the images and style sheets the page wants. A walk over the finished
 * tree then collects links, buttons, text fields and forms. Drawing lends the container a graphics
 * context for one pass, and submission reads the same tree again, so the container must outlive
 * the document and the document must outlive the collected element pointers.
 */
#include "platform/ui/WebPage.h"

#include "platform/foundation/URL.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"

#include <litehtml/litehtml.h>
#include <litehtml/el_text.h>

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <unordered_map>

namespace ui {

namespace {

// What a browser gives every page before its own style sheets.
constexpr const char* kDefaultStyleSheet = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, main, section, article, aside,
figure, figcaption, details, summary, legend { display: block; }
li { display: list-item; }
head, script, style, title, meta, link, base, template, noscript, datalist, param, source, track { display: none; }
html { background-color: transparent; }
body { margin: 8px; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold; }
h4 { margin: 1.33em 0; font-weight: bold; }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold; }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold; }
p, blockquote, ul, ol, dl, fieldset, form, figure { margin: 1em 0; }
form { margin: 0; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
ul, ol, dir, menu { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul { list-style-type: circle; }
ul ul ul { list-style-type: square; }
ul ul, ol ol, ul ol, ol ul { margin-top: 0; margin-bottom: 0; }
dd { margin-left: 40px; }
b, strong, th { font-weight: bold; }
i, cite, em, var, address, dfn { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; margin: 1em 0; }
small, sub, sup { font-size: 0.83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
big { font-size: 1.17em; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
center { text-align: center; }
hr { border: 1px inset #808080; margin: 0.5em auto; height: 0; }
a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
br { display: block; }
table { display: table; border-spacing: 2px; border-collapse: separate; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
input, textarea, select, button { display: inline-block; font-family: sans-serif; font-size: 13px; color: #000000;
  background-color: #ffffff; border: 1px solid #767676; padding: 2px 4px; margin: 0; }
input { width: 150px; height: 16px; }
textarea { width: 150px; height: 32px; }
input[type="hidden"] { display: none; }
input[type="checkbox"], input[type="radio"] { width: 13px; height: 13px; padding: 0; margin: 3px; }
button, input[type="submit"], input[type="button"], input[type="reset"], input[type="image"] {
  width: auto; height: auto; background-color: #efefef; padding: 2px 8px; text-align: center; cursor: pointer; }
)css";

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which the bytes of a multibyte UTF-8 character would be where char is signed.
std::string lowered(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A run of whitespace is remembered as one pending space and written just before the next visible
// character, so trailing whitespace is never written: "  a \n b " becomes "a b".
std::string collapsedWhitespace(std::string_view text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            // While nothing has been written yet the space stays unset, which drops leading
            // whitespace.
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Expects a lowercased type. The empty string stands for a missing type attribute and counts as
// text; a type outside the list, such as "checkbox" or "hidden", gets no text field.
bool isTextInputType(const std::string& type)
{
    static const std::set<std::string, std::less<>> kinds = { "", "text", "password", "email", "search", "tel", "url", "number" };
    return kinds.contains(type);
}

// Includes "image", which submits like a button although create_element leaves its box to
// litehtml.
bool isButtonInputType(const std::string& type)
{
    return type == "submit" || type == "button" || type == "reset" || type == "image";
}

// When the base does not parse or the reference cannot be resolved against it, the reference comes
// back unchanged, so callers always get a string and may get a relative one.
std::string resolvedURL(std::string_view reference, const std::string& base)
{
    if (auto url = fnd::URL::parse(base)) {
        if (auto resolved = fnd::URL::resolve(reference, *url))
            return resolved->absoluteString();
    }
    return std::string(reference);
}

// MARK: Bounding the markup

bool startsWithCaseless(std::string_view text, size_t at, std::string_view prefix)
{
    // The subtraction is unsigned, so `at` must not lie past the end of the text. The prefix must
    // already be lowercase, since only the text side is folded.
    if (text.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i])
            return false;
    }
    return true;
}

// Jumps from one "<" to the next, so the needle has to begin with "<" and be lowercase; any other
// needle would never match.
size_t findCaseless(std::string_view text, std::string_view needle, size_t from)
{
    for (size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (startsWithCaseless(text, at, needle))
            return at;
    }
    return std::string_view::npos;
}

// Where the tag starting at `at` ends (one past its ">"), quotes respected; npos when it does not.
size_t endOfTag(std::string_view text, size_t at)
{
    // Holds the quote character that opened the current attribute value, or 0 outside one. In <a
    // title="x>y"> the first ">" is passed over because the double quote is still open.
    char quote = 0;
    for (size_t i = at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// These have no content and no end tag, so boundedMarkup must not count them as open: nothing
// would ever take them off its stack again.
bool isVoidElement(std::string_view name)
{
    static const std::set<std::string, std::less<>> names = { "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
        "param", "source", "track", "wbr", "keygen", "basefont", "bgsound", "frame" };
    return names.contains(name);
}

// Elements whose end tag may be left out: a parser closes them itself, so they do not nest.
bool closesItself(std::string_view name)
{
    // Leaving these out of the depth count keeps a long list of unclosed <li> or <p> tags from
    // looking like deep nesting.
    static const std::set<std::string, std::less<>> names = { "html", "head", "body", "p", "li", "dt", "dd", "tr", "td", "th", "option",
        "optgroup", "thead", "tbody", "tfoot", "colgroup", "rt", "rp" };
    return names.contains(name);
}

// Inside these a "<" is plain text, so boundedMarkup copies or drops their content in one piece
// instead of scanning it for tags.
bool isRawTextElement(std::string_view name)
{
    static const std::set<std::string, std::less<>> names = { "script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes" };
    return names.contains(name);
}

// MARK: The container

class Container final : public litehtml::document_container {
public:
    // The callbacks litehtml makes while parsing, laying out and drawing one page. Resources are
    // looked up and never fetched here: what the page asks for is noted in the URL lists, and what
    // is missing is treated as absent.
    Container(std::string baseURL, gfx::Size viewport, std::shared_ptr<const WebPageResources> resources)
        : m_baseURL(std::move(baseURL)), m_viewport(viewport), m_resources(std::move(resources))
    {
    }

    // A font together with what litehtml was told about it, so that draw_text places the baseline
    // with the same rounded metrics the layout used.
    struct FontEntry {
        gfx::Font font;
        unsigned decoration;
        litehtml::font_metrics metrics;
    };

    // The title and the two URL lists are filled by callbacks during parsing and layout, and
    // WebPage::create copies them into the page afterwards.
    std::string title;
    std::vector<std::string> imageURLs;
    std::vector<std::string> styleSheetURLs;
    gfx::Context* context = nullptr; // while drawing
    // Number of graphics states saved by set_clip and not yet restored by del_clip; WebPage::draw
    // brings it back to zero.
    int clipDepth = 0;

    const std::string& baseURL() const { return m_baseURL; }
    // A null or empty base means the page's own base URL. A style sheet passes its own URL
    // instead, so an image path inside it is relative to the sheet and not to the page.
    std::string resolve(const char* src, const char* base) const
    {
        std::string reference = src ? src : "";
        return resolvedURL(reference, base && *base ? std::string(base) : m_baseURL);
    }

    // Takes an already resolved URL, which must equal the key in the resources exactly. Null means
    // there is nothing to draw, and callers then skip the image.
    std::shared_ptr<gfx::Image> image(const std::string& url) const
    {
        if (!m_resources)
            return nullptr;
        auto it = m_resources->images.find(url);
        return it == m_resources->images.end() ? nullptr : it->second;
    }
    // Tests for the key alone, so an image entry that holds a null pointer still counts as present
    // although image() yields nothing for it.
    bool hasResource(const std::string& url, bool styleSheet) const
    {
        if (!m_resources)
            return false;
        return styleSheet ? m_resources->styleSheets.contains(url) : m_resources->images.contains(url);
    }

    // A handle is the position in m_fonts plus one, which keeps 0 free to mean no font. Zero and
    // out-of-range handles give null.
    const FontEntry* font(litehtml::uint_ptr handle) const
    {
        if (handle == 0 || handle > m_fonts.size())
            return nullptr;
        return m_fonts[handle - 1].get();
    }

    litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic, unsigned int decoration,
        litehtml::font_metrics* fm) override
    {
        gfx::FontFace face;
        face.family = families(faceName ? faceName : "");
        // The weight is held to 100 to 900 and the size below to at least 1, so a style such as
        // font-size: 0 still yields a usable font.
        face.weight = std::clamp(weight, 100, 900);
        face.italic = italic == litehtml::fontStyleItalic;
        auto entry = std::make_unique<FontEntry>(FontEntry { gfx::Font::fontWithFace(face, std::max(1, size)), decoration, {} });
        // litehtml works in whole pixels. Height is the sum of the two rounded parts, not a
        // rounding of its own, so the baseline always divides the line exactly: an ascender of
        // 14.8 and a descender of -3.8 give 15, 4 and 19.
        entry->metrics.ascent = static_cast<int>(std::lround(entry->font.ascender()));
        entry->metrics.descent = static_cast<int>(std::lround(-entry->font.descender()));
        entry->metrics.height = entry->metrics.ascent + entry->metrics.descent;
        entry->metrics.x_height = static_cast<int>(std::lround(entry->font.xHeight()));
        // Spaces need drawing only when the font is decorated; otherwise an underline would break
        // between words.
        entry->metrics.draw_spaces = decoration != litehtml::font_decoration_none;
        if (fm)
            *fm = entry->metrics;
        m_fonts.push_back(std::move(entry));
        // The size after the push is the new entry's index plus one, which is the handle font()
        // expects.
        return m_fonts.size();
    }

    void delete_font(litehtml::uint_ptr) override {} // kept with the page

    int text_width(const char* text, litehtml::uint_ptr handle) override
    {
        const FontEntry* entry = font(handle);
        if (!entry || !text || !*text)
            return 0;
        // Layout measures the same words again and again, so each width is kept per font and text
        // for the life of the page. Handles are never reused, which is why an entry cannot go
        // stale.
        auto& widths = m_widths[handle];
        auto [it, inserted] = widths.try_emplace(text, 0);
        if (inserted)
            it->second = static_cast<int>(std::lround(gfx::TextLayout::sizeOfText(text, entry->font).width));
        return it->second;
    }

    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr handle, litehtml::web_color color, const litehtml::position& pos) override
    {
        const FontEntry* entry = font(handle);
        if (!entry || !text)
            return;
        auto& cx = *reinterpret_cast<gfx::Context*>(hdc);
        gfx::Color ink = toColor(color);
        // The baseline is found from the bottom of the box using the rounded descent, while
        // drawString is given the top of the text. With a box from 100 to 119, descent 4 and
        // ascender 14.8, the baseline is 115 and the text starts at 100.2.
        double baseline = pos.bottom() - entry->metrics.descent;
        cx.drawString(text, { double(pos.x), baseline - entry->font.ascender() }, entry->font, ink);
        // Decoration lines grow with the font but never get thinner than 1: a size of 28 gives 2,
        // and anything up to 14 gives 1.
        double thickness = std::max(1.0, entry->font.pointSize() / 14);
        auto line = [&](double y) {
            cx.setFillColor(ink);
            cx.fillRect({ double(pos.x), y, double(pos.width), thickness });
        };
        if (entry->decoration & litehtml::font_decoration_underline)
            line(baseline + thickness);
        if (entry->decoration & litehtml::font_decoration_linethrough)
            line(baseline - entry->font.xHeight() / 2);
        if (entry->decoration & litehtml::font_decoration_overline)
            line(baseline - entry->font.ascender());
    }

    // CSS counts 96 pixels and 72 points to the inch, hence 4/3: 12pt becomes 16px.
    int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 4.0 / 3)); }
    int get_default_font_size() const override { return 16; }
    const char* get_default_font_name() const override { return "serif"; }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override
    {
        auto& cx = *reinterpret_cast<gfx::Context*>(hdc);
        gfx::Rect box { double(marker.pos.x), double(marker.pos.y), double(marker.pos.width), double(marker.pos.height) };
        // A marker image replaces the drawn shape completely. While the image is unavailable the
        // item has no marker, because the return is taken either way.
        if (!marker.image.empty()) {
            if (auto picture = image(resolve(marker.image.c_str(), marker.baseurl)))
                cx.drawImage(*picture, box);
            return;
        }
        gfx::Color ink = toColor(marker.color);
        switch (marker.marker_type) {
        case litehtml::list_style_type_circle:
            cx.setStrokeColor(ink);
            cx.setLineWidth(1);
            // The stroke is centred on its path, so the inset of half the line width keeps the
            // circle inside the marker's box.
            cx.strokePath(gfx::Path::ellipseInRect(box.insetBy(0.5, 0.5)));
            break;
        case litehtml::list_style_type_square:
            cx.setFillColor(ink);
            cx.fillRect(box);
            break;
        case litehtml::list_style_type_none:
            break;
        // Discs, and any other type that reaches this point, are drawn as a filled dot.
        default:
            cx.setFillColor(ink);
            cx.fillEllipseInRect(box);
            break;
        }
    }

    void load_image(const char* src, const char* baseurl, bool) override
    {
        if (!src || !*src)
            return;
        std::string url = resolve(src, baseurl);
        // Each URL is listed once, in the order first met. The limit covers images and style
        // sheets together, and URLs beyond it are silently left off the list.
        if (std::find(imageURLs.begin(), imageURLs.end(), url) == imageURLs.end() && imageURLs.size() + styleSheetURLs.size() < WebPage::kMaxResources)
            imageURLs.push_back(url);
    }

    // An image that is not available reports zero by zero, so layout gives it no natural size. A
    // page has to be created again with the image among its resources for its real size to count.
    void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override
    {
        sz = {};
        if (!src)
            return;
        if (auto picture = image(resolve(src, baseurl))) {
            sz.width = static_cast<int>(std::lround(picture->size().width));
            sz.height = static_cast<int>(std::lround(picture->size().height));
        }
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override
    {
        auto& cx = *reinterpret_cast<gfx::Context*>(hdc);
        gfx::Rect clipBox = toRect(bg.clip_box);
        // The rounded border box and the rectangular clip box are both applied, so colour and
        // image stay inside rounded corners. The saved state must be restored at the end, or the
        // clip would affect everything drawn later.
        cx.saveGState();
        cx.clipToPath(boxPath(toRect(bg.border_box), bg.border_radius));
        cx.clipToRect(clipBox);
        if (bg.color.alpha > 0) {
            cx.setFillColor(toColor(bg.color));
            cx.fillRect(clipBox);
        }
        if (!bg.image.empty()) {
            auto picture = image(resolve(bg.image.c_str(), bg.baseurl.c_str()));
            double width = bg.image_size.width, height = bg.image_size.height;
            // The size check also protects the divisions below, which would otherwise divide by
            // zero.
            if (picture && width > 0 && height > 0) {
                double x0 = bg.position_x, y0 = bg.position_y; // where the image's top left corner goes
                bool repeatX = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
                bool repeatY = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
                // Tiling covers just the part that can be seen, so a long page with a small
                // repeating image does not draw tiles far outside the current clip.
                gfx::Rect area = clipBox.intersection(cx.clipBoundingBox());
                // Moves the start by whole tiles until it is at or just before the visible edge,
                // keeping the pattern's phase. With x0 50, edge 0 and width 20 it steps back 3
                // tiles to -10; with x0 -50 it steps forward 2 tiles, also to -10.
                double startX = repeatX ? x0 - std::ceil((x0 - area.minX()) / width) * width : x0;
                double startY = repeatY ? y0 - std::ceil((y0 - area.minY()) / height) * height : y0;
                // Tiles of a tiny image over a large box are bounded: what is left over stays bare.
                constexpr int kMaxTiles = 4096;
                int tiles = 0;
                // The test against the start value lets the first row and column through even
                // without repetition, so a non-repeating image is drawn exactly once. The tile
                // count is shared by both loops, and reaching the limit ends both.
                for (double y = startY; tiles < kMaxTiles && (y == startY || (repeatY && y < area.maxY())); y += height) {
                    for (double x = startX; tiles < kMaxTiles && (x == startX || (repeatX && x < area.maxX())); x += width, ++tiles)
                        cx.drawImage(*picture, { x, y, width, height });
                }
            }
        }
        cx.restoreGState();
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& drawPos, bool) override
    {
        auto& cx = *reinterpret_cast<gfx::Context*>(hdc);
        gfx::Rect box = toRect(drawPos);
        cx.saveGState();
        // Clipping to the outer rounded shape trims the straight strips below at the corners.
        cx.clipToPath(boxPath(box, borders.radius));
        // Paints one side as a solid strip whatever its visible style, such as dashed or inset.
        // Zero width, the styles none and hidden, and full transparency paint nothing.
        auto side = [&](const litehtml::border& border, gfx::Rect rect) {
            if (border.width <= 0 || border.style == litehtml::border_style_none || border.style == litehtml::border_style_hidden
                || border.color.alpha == 0)
                return;
            cx.setFillColor(toColor(border.color));
            cx.fillRect(rect);
        };
        side(borders.top, { box.minX(), box.minY(), box.width(), double(borders.top.width) });
        side(borders.bottom, { box.minX(), box.maxY() - borders.bottom.width, box.width(), double(borders.bottom.width) });
        // Left and right are painted last and run the full height, so at the corners their colour
        // covers that of the top and bottom.
        side(borders.left, { box.minX(), box.minY(), double(borders.left.width), box.height() });
        side(borders.right, { box.maxX() - borders.right.width, box.minY(), double(borders.right.width), box.height() });
        cx.restoreGState();
    }

    void set_caption(const char* caption) override { title = collapsedWhitespace(caption ? caption : ""); }
    // The new base is itself resolved against the old one, so a relative <base href> works. It
    // affects resolutions made from then on; the page's documentURL stays as it was.
    void set_base_url(const char* base) override
    {
        if (base && *base)
            m_baseURL = resolvedURL(base, m_baseURL);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const char*, const litehtml::element::ptr&) override {}
    void set_cursor(const char*) override {}

    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override
    {
        // The GLib functions return a newly allocated string, which is copied and then freed. The
        // result may differ in length from its input, so the text is replaced and not edited in
        // place.
        auto apply = [&](gchar* (*change)(const gchar*, gssize), std::string_view part) {
            gchar* changed = change(part.data(), static_cast<gssize>(part.size()));
            std::string out = changed ? changed : std::string(part);
            g_free(changed);
            return out;
        };
        // GLib's case functions and g_utf8_next_char require valid UTF-8, so other text is left
        // untouched. The empty check also guarantees a first character for capitalize.
        if (text.empty() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
            return;
        if (tt == litehtml::text_transform_uppercase)
            text = apply(g_utf8_strup, text);
        else if (tt == litehtml::text_transform_lowercase)
            text = apply(g_utf8_strdown, text);
        else if (tt == litehtml::text_transform_capitalize) {
            // Steps over one whole character, which may be several bytes. Capitalize changes the
            // first character of the text it is given and keeps the rest: "hello World" becomes
            // "Hello World".
            const char* next = g_utf8_next_char(text.data());
            text = apply(g_utf8_strup, std::string_view(text.data(), static_cast<size_t>(next - text.data()))) + text.substr(static_cast<size_t>(next - text.data()));
        }
    }

    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override
    {
        std::string resolved = resolve(url.c_str(), baseurl.c_str());
        // The sheet's own URL becomes the base for what is inside it, so its url() and @import
        // references resolve relative to the sheet. This happens even when the sheet is not
        // available.
        baseurl = resolved;
        if (m_resources) {
            if (auto it = m_resources->styleSheets.find(resolved); it != m_resources->styleSheets.end())
                text = it->second;
        }
        // The URL is listed whether or not the sheet was found, since hasAllResources compares the
        // whole list with the resources. When it was not found, the text is left as it came in.
        if (std::find(styleSheetURLs.begin(), styleSheetURLs.end(), resolved) == styleSheetURLs.end()
            && imageURLs.size() + styleSheetURLs.size() < WebPage::kMaxResources)
            styleSheetURLs.push_back(resolved);
    }

    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override
    {
        // There is a context only during WebPage::draw, so a clip set at any other time is ignored
        // and does not count towards clipDepth.
        if (!context)
            return;
        context->saveGState();
        context->clipToPath(boxPath(toRect(pos), radius));
        ++clipDepth;
    }

    void del_clip() override
    {
        // The depth check keeps an unmatched call from restoring a state that this container did
        // not save.
        if (!context || clipDepth == 0)
            return;
        context->restoreGState();
        --clipDepth;
    }

    void get_client_rect(litehtml::position& client) const override
    {
        client = { 0, 0, static_cast<int>(m_viewport.width), static_cast<int>(m_viewport.height) };
    }

    std::shared_ptr<litehtml::element> create_element(const char* tagName, const litehtml::string_map& attributes,
        const std::shared_ptr<litehtml::document>& doc) override
    {
        // A button input shows its value as a <button> shows its content.
        if (!tagName || lowered(tagName) != "input")
            return nullptr;
        // Distinguishes nothing between a missing and an empty attribute, which is why the value
        // is looked up again below.
        auto attribute = [&](const char* name) -> std::string {
            auto it = attributes.find(name);
            return it == attributes.end() ? std::string() : it->second;
        };
        std::string type = lowered(attribute("type"));
        // Returning null tells litehtml to make the element itself. An image input goes that way
        // too, as it shows no text label.
        if (!isButtonInputType(type) || type == "image")
            return nullptr;
        std::string label = attribute("value");
        // The default label is for a value attribute that is absent. One written as value="" is
        // respected and leaves the button without text.
        if (label.empty() && attributes.find("value") == attributes.end())
            label = type == "reset" ? "Reset" : type == "submit" ? "Submit" : "";
        auto element = std::make_shared<litehtml::html_tag>(doc);
        if (!label.empty())
            element->appendChild(std::make_shared<litehtml::el_text>(label.c_str(), doc));
        return element;
    }

    // Media queries are answered for a colour screen whose device size equals the viewport, so
    // width and device-width always agree.
    void get_media_features(litehtml::media_features& media) const override
    {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = static_cast<int>(m_viewport.width);
        media.height = media.device_height = static_cast<int>(m_viewport.height);
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }

    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override
    {
        language = "en";
        culture = "";
    }

    // litehtml's alpha runs from 0 to 255 and is scaled to 0 to 1.
    static gfx::Color toColor(litehtml::web_color color) { return gfx::Color::rgb255(color.red, color.green, color.blue).withAlpha(color.alpha / 255.0); }
    static gfx::Rect toRect(const litehtml::position& pos) { return { double(pos.x), double(pos.y), double(pos.width), double(pos.height) }; }

private:
    // One radius serves all four corners: the largest of them, limited to half the shorter side so
    // that the arcs cannot overlap. A box of 100 by 20 with a radius of 30 gets 10.
    static gfx::Path boxPath(const gfx::Rect& rect, const litehtml::border_radiuses& radius)
    {
        double corner = std::max({ radius.top_left_x, radius.top_right_x, radius.bottom_left_x, radius.bottom_right_x });
        corner = std::min({ corner, rect.width() / 2, rect.height() / 2 });
        return corner > 0 ? gfx::Path::roundedRect(rect, corner) : gfx::Path::rect(rect);
    }

    // A CSS family list as pango reads it: names without quotes, generic families as our faces.
    static std::string families(std::string_view list)
    {
        std::string out;
        size_t start = 0;
        // The comparison is <= so that the piece after the last comma is handled too; setting
        // start to size + 1 is what ends the loop. "Arial, 'My Font'" becomes "DejaVu Sans,My
        // Font".
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            std::string name(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            start = comma == std::string_view::npos ? list.size() + 1 : comma + 1;
            std::erase_if(name, [](char c) { return c == '"' || c == '\''; });
            name = collapsedWhitespace(name);
            std::string generic = lowered(name);
            if (generic == "serif" || generic == "times" || generic == "times new roman")
                name = "DejaVu Serif";
            else if (generic == "monospace" || generic == "courier" || generic == "courier new")
                name = "DejaVu Sans Mono";
            else if (generic == "sans-serif" || generic == "system-ui" || generic == "-apple-system" || generic == "helvetica" || generic == "arial")
                name = "DejaVu Sans";
            // Empty names, and names with characters left over from broken CSS, are skipped. If
            // none remain, the family is the empty string.
            if (name.empty() || name.find_first_of(";{}") != std::string::npos)
                continue;
            out += (out.empty() ? "" : ",") + name;
        }
        return out;
    }

    // Starts as the URL given to the page and changes when the document sets a base, so relative
    // references go through this and not through documentURL.
    std::string m_baseURL;
    gfx::Size m_viewport;
    std::shared_ptr<const WebPageResources> m_resources;
    // Entries are added and never removed, which keeps handles valid for the life of the page.
    // Holding them by pointer also keeps the addresses returned by font() stable while the vector
    // grows.
    std::vector<std::unique_ptr<FontEntry>> m_fonts;
    std::unordered_map<litehtml::uint_ptr, std::unordered_map<std::string, int>> m_widths;
};

// Built at the first call and never deleted, so it outlives the documents that refer to it. The
// default style sheet is thereby parsed once and not for each page.
litehtml::context& sharedContext()
{
    // Read-only once loaded; each page parses against it.
    static litehtml::context* context = [] {
        auto* made = new litehtml::context;
        made->load_master_stylesheet(kDefaultStyleSheet);
        return made;
    }();
    return *context;
}

std::string tagOf(const litehtml::element& element)
{
    const char* tag = element.get_tagName();
    return tag ? lowered(tag) : std::string();
}

// A missing attribute and an empty one both give an empty string. Code that must tell them apart,
// such as the test for href or value, calls get_attr directly.
std::string attributeOf(const litehtml::element& element, const char* name)
{
    const char* value = element.get_attr(name);
    return value ? value : std::string();
}

// Gathers the text of the element and its descendants, with line breaks and indentation in the
// markup reduced to single spaces.
std::string textOf(litehtml::element& element)
{
    litehtml::tstring text;
    element.get_text(text);
    return collapsedWhitespace(text);
}

} // namespace

// What a page keeps to draw itself and build submissions. The raw element pointers are borrowed
// from the document's tree and are valid as long as the document is.
struct WebPage::Parts {
    std::unique_ptr<Container> container;
    litehtml::document::ptr document;
    // The address the page was created with, untouched by <base>. A form without an action is sent
    // here.
    std::string documentURL;
    struct Form {
        litehtml::element* element;
        std::string action;
        std::string method;
    };
    // A form control in document order, recorded even when it is invisible or of a kind that has
    // no WebPageElement, because hidden fields belong to the submitted data too.
    struct Control {
        litehtml::element* element;
        // Index into forms, or empty for a control outside any form, which is then never
        // submitted.
        std::optional<size_t> form;
        std::optional<size_t> elementIndex; // into the page's elements, for buttons and fields
    };
    std::vector<Form> forms;
    std::vector<Control> controls;
};

// Constructor and destructor are defined below Parts because destroying m_parts needs its complete
// type.
WebPage::WebPage() = default;

WebPage::~WebPage()
{
    if (m_parts) {
        // The document goes before the container that its elements call.
        m_parts->document.reset();
    }
}

// Copies the markup while limiting its size, its number of elements and its nesting depth, so that
// litehtml's work on a huge or very deep page stays bounded. An element over a limit loses its
// tags but its children and text remain, except for raw text elements, whose content goes with
// them.
std::string WebPage::boundedMarkup(std::string_view html)
{
    if (html.size() > kMaxMarkupBytes) {
        size_t cut = kMaxMarkupBytes;
        // html[cut] is the first byte that would be dropped. If it has the form 10xxxxxx it
        // continues a character, so the cut moves back to that character's first byte and the
        // whole character is left out.
        while (cut > 0 && (static_cast<unsigned char>(html[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        html = html.substr(0, cut);
    }
    std::string out;
    out.reserve(html.size());
    std::vector<std::string> open; // elements that nest, innermost last
    std::map<std::string, int, std::less<>> dropped; // left-out elements by name, awaiting their end tags
    size_t elements = 0;
    size_t i = 0;
    while (i < html.size()) {
        size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, lt - i));
        i = lt;
        // Comments are copied whole so that tags inside them are neither counted nor tracked. An
        // unfinished comment takes the rest of the input.
        if (html.compare(i, 4, "<!--") == 0) {
            size_t end = html.find("-->", i + 4);
            end = end == std::string_view::npos ? html.size() : end + 3;
            out.append(html.substr(i, end - i));
            i = end;
            continue;
        }
        bool closing = i + 1 < html.size() && html[i + 1] == '/';
        size_t nameStart = i + (closing ? 2 : 1);
        size_t nameEnd = nameStart;
        while (nameEnd < html.size() && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '-'))
            ++nameEnd;
        // Doctype and processing instructions have no element name, yet they are tags and not
        // text. They are copied without counting as elements.
        bool declaration = !closing && i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?');
        if (nameEnd == nameStart && !declaration) {
            out += '<'; // a "<" that opens no tag is text
            ++i;
            continue;
        }
        size_t end = endOfTag(html, i);
        if (end == std::string_view::npos)
            break; // a tag cut off at the end: left out
        std::string_view tag = html.substr(i, end - i);
        if (declaration) {
            out.append(tag);
            i = end;
            continue;
        }
        std::string name = lowered(html.substr(nameStart, nameEnd - nameStart));
        i = end;
        if (closing) {
            // Dropped elements are the innermost ones, so the next end tag of that name belongs to
            // them and must vanish too. If the inner of two nested divs was dropped, the first
            // </div> is swallowed and the second closes the outer one.
            if (auto it = dropped.find(name); it != dropped.end() && it->second > 0) {
                --it->second;
                continue;
            }
            // Closing an element also closes whatever is still open inside it: with div, span, b
            // open, </span> removes span and b. A reverse iterator's base() points one past its
            // element, hence the prev.
            if (auto it = std::find(open.rbegin(), open.rend(), name); it != open.rend())
                open.erase(std::prev(it.base()), open.end());
            out.append(tag);
            continue;
        }
        bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        bool nests = !isVoidElement(name) && !selfClosing && !closesItself(name);
        // The depth limit applies only to elements that nest, so a <br> or <li> at the limit is
        // still kept. The element limit applies to all.
        bool keep = elements < kMaxElements && !(nests && open.size() >= static_cast<size_t>(kMaxNestingDepth));
        if (keep) {
            ++elements;
            out.append(tag);
            if (nests)
                open.push_back(name);
        } else if (nests) {
            // Remembers that an end tag is still to come and must be left out. Elements that do
            // not nest are not counted here, as they may never have one.
            ++dropped[name];
        }
        // Nothing ends a plaintext element: all that follows is its text, so scanning stops here.
        if (name == "plaintext") {
            if (keep)
                out.append(html.substr(i));
            break;
        }
        if (isRawTextElement(name) && !selfClosing) {
            // Its content is text up to its end tag, never tags.
            size_t close = findCaseless(html, "</" + name, i);
            // Without an end tag, the content runs to the end of the input.
            close = close == std::string_view::npos ? html.size() : close;
            if (keep)
                out.append(html.substr(i, close - i));
            // Stops in front of the end tag, not after it, so the next round handles it like any
            // other and takes the element off the open stack or the dropped count.
            i = close;
        }
    }
    return out;
}

// Builds the whole page in one go: parse, layout, then a walk that collects elements. It returns a
// page even if litehtml gives no document; that page has the viewport's width, no height and no
// elements.
std::unique_ptr<WebPage> WebPage::create(std::string_view html, std::string baseURL, gfx::Size viewport, std::shared_ptr<const WebPageResources> resources)
{
    std::unique_ptr<WebPage> page(new WebPage);
    page->m_parts = std::make_unique<Parts>();
    Parts& parts = *page->m_parts;
    // Whole pixels and at least 1, because the container and render() convert the viewport to int.
    viewport.width = std::max(1.0, std::floor(viewport.width));
    viewport.height = std::max(1.0, std::floor(viewport.height));
    // Must be copied before the next line moves baseURL into the container.
    parts.documentURL = baseURL;
    parts.container = std::make_unique<Container>(std::move(baseURL), viewport, std::move(resources));
    std::string markup = boundedMarkup(html);
    // The container's callbacks run during this call and during render(), filling in the title,
    // the base URL and the resource lists that are read further down.
    parts.document = litehtml::document::createFromUTF8(markup.c_str(), parts.container.get(), &sharedContext());
    Container& container = *parts.container;
    if (parts.document) {
        parts.document->render(static_cast<int>(viewport.width));
        // Content that does not fit makes the page wider than the viewport, but a page is never
        // narrower than it.
        page->m_size = { std::max<double>(viewport.width, parts.document->width()), double(std::max(0, parts.document->height())) };
    } else {
        page->m_size = { viewport.width, 0 };
    }
    page->m_title = container.title;
    page->m_imageURLs = container.imageURLs;
    page->m_styleSheetURLs = container.styleSheetURLs;
    if (!parts.document || !parts.document->root())
        return page;

    // Boxes of an element: one per line for inline content, its border box otherwise.
    auto borderBox = [](litehtml::element& el) {
        // The placement is the content box, so padding and border are added on each side. With x
        // 30, width 100, left and right padding 5 and border 1, the result starts at 24 and is 112
        // wide.
        litehtml::position placed = el.get_placement();
        return gfx::Rect { double(placed.x - el.padding_left() - el.border_left()), double(placed.y - el.padding_top() - el.border_top()),
            double(placed.width + el.padding_left() + el.padding_right() + el.border_left() + el.border_right()),
            double(placed.height + el.padding_top() + el.padding_bottom() + el.border_top() + el.border_bottom()) };
    };
    // An inline element has no single rectangle of its own, so its visible leaves are collected
    // and joined line by line. A link that wraps gives one box per line, which keeps the empty
    // space beside its text from being touchable.
    auto boxesOf = [&](litehtml::element& el) {
        std::vector<gfx::Rect> lines;
        if (el.get_display() != litehtml::display_inline) {
            lines.push_back(borderBox(el));
            return lines;
        }
        std::vector<litehtml::element*> stack { &el };
        std::vector<gfx::Rect> leaves;
        while (!stack.empty()) {
            litehtml::element* node = stack.back();
            stack.pop_back();
            if (!node->is_visible())
                continue;
            size_t count = node->get_children_count();
            bool inlineContainer = node->get_display() == litehtml::display_inline || node->get_display() == litehtml::display_inline_text;
            // The element itself is never taken as a leaf, so an empty inline link has no boxes
            // and cannot be hit. A block or inline-block child counts as one box and is not
            // entered.
            if (node != &el && (count == 0 || !inlineContainer)) {
                gfx::Rect box = count == 0 ? Container::toRect(node->get_placement()) : borderBox(*node);
                if (box.width() > 0 && box.height() > 0)
                    leaves.push_back(box);
                continue;
            }
            // Pushed in reverse so that they are popped in document order, which makes the first
            // box the one where the element begins.
            for (size_t c = count; c-- > 0;)
                stack.push_back(node->get_child(static_cast<int>(c)).get());
        }
        for (const auto& leaf : leaves) {
            // Leaves with the same top are taken to be on one line. The exact comparison works
            // because the placements are whole numbers.
            auto same = std::find_if(lines.begin(), lines.end(), [&](const gfx::Rect& line) { return line.minY() == leaf.minY(); });
            if (same == lines.end())
                lines.push_back(leaf);
            else
                {
                double left = std::min(same->minX(), leaf.minX()), right = std::max(same->maxX(), leaf.maxX());
                double top = std::min(same->minY(), leaf.minY()), bottom = std::max(same->maxY(), leaf.maxY());
                *same = { left, top, right - left, bottom - top };
            }
        }
        return lines;
    };

    // Labels by the id they name, and the forms, controls and touchable elements in document order.
    std::map<std::string, std::string> labels;
    // One step of the depth-first walk, carrying what a node inherits from its ancestors. An
    // explicit stack is used in place of recursion.
    struct Visit {
        litehtml::element* element;
        std::optional<size_t> form;
        bool shown;
        std::string label; // of an enclosing <label>
    };
    std::vector<Visit> stack { { parts.document->root().get(), std::nullopt, true, {} } };
    // Elements wait here until the walk is over, because a label that names a field by id may come
    // after it in the document.
    struct Pending {
        WebPageElement element;
        litehtml::element* node;
        std::string labelFor;
    };
    std::vector<Pending> found;
    while (!stack.empty()) {
        Visit visit = stack.back();
        stack.pop_back();
        litehtml::element& el = *visit.element;
        std::string tag = tagOf(el);
        // Once an ancestor is invisible, its descendants stay so, whatever they say themselves.
        bool shown = visit.shown && el.is_visible();
        std::optional<size_t> form = visit.form;
        std::string label = visit.label;
        if (tag == "form") {
            // The index is taken before the push and so names the new form. Descendants inherit
            // it, and a form nested in another takes over for its own content.
            form = parts.forms.size();
            parts.forms.push_back({ &el, attributeOf(el, "action"), lowered(attributeOf(el, "method")) });
        } else if (tag == "label") {
            std::string text = textOf(el);
            // A label with a "for" is filed under that id, and the first one for an id wins
            // because emplace does not overwrite. Without it the text is passed down to the fields
            // inside the label.
            if (std::string target = attributeOf(el, "for"); !target.empty())
                labels.emplace(target, text);
            else
                label = text;
        }
        bool control = tag == "input" || tag == "button" || tag == "select" || tag == "textarea";
        // Done before any visibility test, so hidden controls take part in submission.
        if (control)
            parts.controls.push_back({ &el, form, std::nullopt });
        WebPageElement item;
        std::string type = lowered(attributeOf(el, "type"));
        bool touchable = false;
        // An <a> without href is an anchor target and not a link, so it is not touchable.
        if (tag == "a" && el.get_attr("href")) {
            item.kind = WebPageElement::Kind::Link;
            item.href = attributeOf(el, "href");
            // Resolved against the container's base, which by now includes any <base> in the
            // document.
            item.url = resolvedURL(item.href, container.baseURL());
            item.text = textOf(el);
            touchable = true;
        } else if (tag == "button" || (tag == "input" && isButtonInputType(type))) {
            item.kind = WebPageElement::Kind::Button;
            item.text = tag == "button" ? textOf(el) : attributeOf(el, "value");
            if (item.text.empty() && tag == "input")
                item.text = type == "reset" ? "Reset" : type == "submit" ? "Submit" : attributeOf(el, "alt");
            // A <button> without a type submits its form, whereas an <input type="button"> does
            // not.
            std::string buttonType = tag == "button" ? (type.empty() ? "submit" : type) : type;
            item.submits = buttonType == "submit" || buttonType == "image";
            touchable = true;
        } else if ((tag == "input" && isTextInputType(type)) || tag == "textarea") {
            item.kind = WebPageElement::Kind::TextInput;
            item.inputType = tag == "textarea" ? "textarea" : (type.empty() ? "text" : type);
            item.value = tag == "textarea" ? textOf(el) : attributeOf(el, "value");
            item.placeholder = attributeOf(el, "placeholder");
            // An aria-label comes first, then the enclosing label. If both are empty, the second
            // pass tries a label that names the field's id.
            item.text = !attributeOf(el, "aria-label").empty() ? attributeOf(el, "aria-label") : label;
            litehtml::font_metrics metrics;
            // If the handle is unknown, the item's default font size stands.
            if (const auto* entry = container.font(el.get_font(&metrics)))
                item.fontSize = entry->font.pointSize();
            item.textColor = Container::toColor(el.get_color("color", true, litehtml::web_color(0, 0, 0)));
            touchable = true;
        }
        if (touchable && shown && page->m_elements.size() + found.size() < kMaxElements) {
            item.name = attributeOf(el, "name");
            item.identifier = !attributeOf(el, "id").empty() ? attributeOf(el, "id") : item.name;
            item.form = form;
            found.push_back({ std::move(item), &el, attributeOf(el, "id") });
            // The index in found is also the final index in m_elements, because the loop below
            // moves the items over in the same order without skipping any. submit relies on this
            // to match controls with typed values.
            if (control)
                parts.controls.back().elementIndex = found.size() - 1;
        }
        size_t count = el.get_children_count();
        for (size_t c = count; c-- > 0;) {
            // Children are pushed last to first, so the walk visits them in document order.
            if (auto child = el.get_child(static_cast<int>(c)))
                stack.push_back({ child.get(), form, shown, label });
        }
    }
    for (auto& pending : found) {
        auto boxes = boxesOf(*pending.node);
        if (pending.element.kind == WebPageElement::Kind::TextInput && pending.element.text.empty() && !pending.labelFor.empty()) {
            if (auto it = labels.find(pending.labelFor); it != labels.end())
                pending.element.text = it->second;
        }
        // The rectangle is the first line's box. It has to be read before the next line moves the
        // boxes away.
        pending.element.rect = boxes.empty() ? gfx::Rect {} : boxes.front();
        pending.element.boxes = std::move(boxes);
        page->m_elements.push_back(std::move(pending.element));
    }
    return page;
}

// True when each listed URL has an entry in the resources, or when there is nothing to ask for.
// Imports and images named inside a missing style sheet are not in the lists yet; they show up
// once a page is created with that sheet.
bool WebPage::hasAllResources() const
{
    if (!m_parts || !m_parts->container)
        return true;
    for (const auto& url : m_imageURLs) {
        if (!m_parts->container->hasResource(url, false))
            return false;
    }
    for (const auto& url : m_styleSheetURLs) {
        if (!m_parts->container->hasResource(url, true))
            return false;
    }
    return true;
}

void WebPage::draw(gfx::Context& context, const gfx::Rect& clip) const
{
    if (!m_parts || !m_parts->document)
        return;
    Container& container = *m_parts->container;
    // Rounding the origin down can move the far edge short of the clip, which the extra 1 makes up
    // for: from 10.6 with width 20 the area is 10 to 31, covering 30.6.
    litehtml::position area { static_cast<int>(std::floor(clip.minX())), static_cast<int>(std::floor(clip.minY())),
        static_cast<int>(std::ceil(clip.width())) + 1, static_cast<int>(std::ceil(clip.height())) + 1 };
    context.saveGState();
    // The method is const, but the container behind it is changed for the duration of the call, so
    // one page must not be drawn from two places at once.
    container.context = &context;
    container.clipDepth = 0;
    // The context's address travels through litehtml as the drawing handle, and the container's
    // draw callbacks cast it back.
    m_parts->document->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &area);
    // Restores clips that litehtml set and did not remove, so that the restore below matches this
    // function's own save.
    while (container.clipDepth > 0)
        container.del_clip();
    container.context = nullptr;
    context.restoreGState();
}

std::optional<size_t> WebPage::elementAtPoint(gfx::Point point) const
{
    // The last in document order wins: it is drawn over the ones before it.
    for (size_t i = m_elements.size(); i-- > 0;) {
        // Tests each line's box separately, so a point beside the short last line of a wrapped
        // link does not hit it.
        for (const auto& box : m_elements[i].boxes) {
            if (box.contains(point))
                return i;
        }
    }
    return std::nullopt;
}

// The values are keyed by index into the page's elements and hold what the user typed. Nothing is
// returned for an index out of range, an element that does not submit, or a button outside any
// form.
std::optional<net::HttpRequest> WebPage::submission(size_t submitter, const std::map<size_t, std::string>& fieldValues) const
{
    if (submitter >= m_elements.size() || !m_elements[submitter].submits || !m_elements[submitter].form)
        return std::nullopt;
    return submit(*m_elements[submitter].form, submitter, fieldValues);
}

std::optional<net::HttpRequest> WebPage::implicitSubmission(size_t field, const std::map<size_t, std::string>& fieldValues) const
{
    if (field >= m_elements.size() || m_elements[field].kind != WebPageElement::Kind::TextInput || !m_elements[field].form)
        return std::nullopt;
    // The form's first submit button sends it, as if it had been tapped.
    for (size_t i = 0; i < m_elements.size(); ++i) {
        // Form indexes are compared; the field's is known to be set here, so a button outside any
        // form cannot match.
        if (m_elements[i].submits && m_elements[i].form == m_elements[field].form)
            return submit(*m_elements[field].form, i, fieldValues);
    }
    // With no submit button among the elements the form is still sent, and no button adds its name
    // to the data.
    return submit(*m_elements[field].form, std::nullopt, fieldValues);
}

std::optional<net::HttpRequest> WebPage::submit(size_t formIndex, std::optional<size_t> submitter, const std::map<size_t, std::string>& fieldValues) const
{
    if (!m_parts || formIndex >= m_parts->forms.size())
        return std::nullopt;
    const auto& form = m_parts->forms[formIndex];
    std::string action = form.action;
    std::string method = form.method;
    litehtml::element* submitterNode = nullptr;
    for (const auto& control : m_parts->controls) {
        // Without the first test, an absent submitter would equal the empty index of a control
        // that has no element, and that control would be taken for the button.
        if (submitter && control.elementIndex == submitter)
            submitterNode = control.element;
    }
    if (submitterNode) {
        // A button's own attributes override the form's, even when empty: formaction="" sends the
        // data to the document's URL.
        if (const char* formAction = submitterNode->get_attr("formaction"))
            action = formAction;
        if (const char* formMethod = submitterNode->get_attr("formmethod"))
            method = lowered(formMethod);
    }

    // The form data set, in document order.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& control : m_parts->controls) {
        if (control.form != formIndex)
            continue;
        litehtml::element& el = *control.element;
        std::string name = attributeOf(el, "name");
        // A control without a name or with a disabled attribute contributes nothing, as in
        // browsers.
        if (name.empty() || el.get_attr("disabled"))
            continue;
        std::string tag = tagOf(el);
        std::string type = lowered(attributeOf(el, "type"));
        // Prefers what the user typed over the value in the markup. A control without an element
        // index, such as a hidden input, always uses the fallback.
        auto typed = [&](std::string fallback) {
            if (control.elementIndex) {
                if (auto it = fieldValues.find(*control.elementIndex); it != fieldValues.end())
                    return it->second;
            }
            return fallback;
        };
        if (tag == "button" || (tag == "input" && isButtonInputType(type))) {
            // Just the button that was pressed is sent, so the server can tell which of several it
            // was.
            if (&el == submitterNode)
                fields.emplace_back(name, attributeOf(el, "value"));
        } else if (tag == "input" && (type == "checkbox" || type == "radio")) {
            // The state comes from the markup. A checked box without a value attribute is sent as
            // "on".
            if (el.get_attr("checked"))
                fields.emplace_back(name, el.get_attr("value") ? attributeOf(el, "value") : std::string("on"));
        } else if (tag == "input" && type == "file") {
            continue;
        } else if (tag == "textarea") {
            fields.emplace_back(name, typed(textOf(el)));
        } else if (tag == "select") {
            litehtml::element* chosen = nullptr;
            for (auto& option : el.select_all("option")) {
                // The first option is the choice until a selected one is met, which ends the
                // search; with several marked, the first of them wins. A select without options
                // sends nothing.
                if (!chosen || option->get_attr("selected"))
                    chosen = option.get();
                if (option->get_attr("selected"))
                    break;
            }
            if (chosen)
                fields.emplace_back(name, chosen->get_attr("value") ? attributeOf(*chosen, "value") : textOf(*chosen));
        } else {
            // Text fields, hidden inputs and the remaining input types all end up here.
            fields.emplace_back(name, typed(attributeOf(el, "value")));
        }
    }
    std::string encoded;
    for (const auto& [name, value] : fields) {
        auto encode = [](const std::string& text) {
            // Form encoding writes a space as "+", so each %20 is replaced after escaping: "a b"
            // becomes "a%20b" and then "a+b". Skipping 2 more, together with the loop's own step,
            // passes the three characters.
            std::string escaped = fnd::percentEncode(text, fnd::URLCharacterSet::QueryValueAllowed);
            std::string out;
            for (size_t at = 0; at < escaped.size(); ++at) {
                if (escaped.compare(at, 3, "%20") == 0) {
                    out += '+';
                    at += 2;
                } else {
                    out += escaped[at];
                }
            }
            return out;
        };
        encoded += (encoded.empty() ? "" : "&") + encode(name) + "=" + encode(value);
    }

    net::HttpRequest request;
    // An empty action means the document itself, so documentURL is used and not the base, which a
    // <base> tag may have pointed elsewhere.
    std::string target = action.empty() ? m_parts->documentURL : resolvedURL(action, m_parts->container->baseURL());
    if (method == "post") {
        request.method = "POST";
        // The fragment is not sent. Without a "#", find gives npos and the whole target is kept,
        // including its query.
        request.url = target.substr(0, target.find('#'));
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        request.body = std::move(encoded);
    } else {
        // Any method other than post is treated as get. The fields replace an existing query and
        // fragment: "/find?a=1#top" with q=x becomes "/find?q=x". With no fields the URL ends in a
        // bare "?".
        request.url = target.substr(0, target.find_first_of("?#")) + "?" + encoded;
    }
    return request;
}

} // namespace ui
