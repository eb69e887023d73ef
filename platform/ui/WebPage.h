// A web page laid out for drawing: HTML and CSS through litehtml, measured and drawn with the
// graphics layer (pango fonts, cairo drawing). The page is laid out once, at a width, with the
// images and style sheets it has been given; a page that needs more (its images arrived, another
// width) is laid out anew. Its scripts are the web view's to run (WebView, ScriptContext); layout ignores them.
//
// What the page asks for: the images and linked style sheets it names (resolved against its base
// URL, <base href> included), for the owner to fetch and hand to the next layout. Images arrive
// decoded; an image that failed or is not an image is drawn as nothing, at the size its width and
// height attributes give.
//
// What a person can touch: the page's links (<a href>), buttons (<button>, <input type=submit,
// button, reset, image>) and text inputs (<input> of the text kinds, <textarea>), each with its
// text as shown, its box and, for controls, its form. elementAtPoint() answers what a tap reaches,
// and submission() builds the request of a form sent by one of its buttons, in document order
// (GET: the fields as the action's query; POST: as an application/x-www-form-urlencoded body).
//
// Bounds, so that no page hangs or crashes its owner: the markup is cut at kMaxMarkupBytes, start
// tags nested deeper than kMaxNestingDepth or beyond kMaxElements are left out (their text stays),
// and at most kMaxResources images and style sheets are asked for. The page draws what it kept.
#pragma once

#include "platform/graphics/Context.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpRequest.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// What a page has fetched, by resolved URL: images (empty: failed or not an image) and style sheets.
struct WebPageResources {
    std::map<std::string, std::shared_ptr<gfx::Image>> images;
    std::map<std::string, std::string> styleSheets;
};

struct WebPageElement {
    enum class Kind { Link, Button, TextInput };
    Kind kind = Kind::Link;
    std::string text; // as shown: a link's or button's text; a field's label, else its placeholder
    std::string href; // a link's href as written
    std::string url; // a link's target, resolved
    gfx::Rect rect; // its first box, in page coordinates
    std::vector<gfx::Rect> boxes; // every box it shows in: one per line of a link
    // Fields: their attributes.
    std::string name;
    std::string inputType; // "text", "password", "email", ..., "textarea"
    std::string value; // the value the page gives
    std::string placeholder;
    std::string identifier; // the id attribute, else the name
    std::optional<size_t> form; // index into the page's forms
    bool submits = false; // a button that submits its form
    // Drawing of a field's text.
    double fontSize = 13;
    gfx::Color textColor = gfx::Color::black();
};

class WebPage {
public:
    static constexpr size_t kMaxMarkupBytes = 1 << 20;
    static constexpr int kMaxNestingDepth = 200;
    static constexpr size_t kMaxElements = 20000;
    static constexpr size_t kMaxResources = 64;

    // Lays out `html` at the viewport's width (its height answers vh units and media queries).
    static std::unique_ptr<WebPage> create(std::string_view html, std::string baseURL, gfx::Size viewport,
        std::shared_ptr<const WebPageResources> resources = nullptr);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // The laid-out page: at least the viewport's width; its height is the content's.
    gfx::Size size() const { return m_size; }
    const std::string& title() const { return m_title; }
    // Images and style sheets the page names, resolved, in the order met.
    const std::vector<std::string>& imageURLs() const { return m_imageURLs; }
    const std::vector<std::string>& styleSheetURLs() const { return m_styleSheetURLs; }
    // Whether every resource named is in the resources the page was laid out with.
    bool hasAllResources() const;

    // Draws the part of the page within `clip` (page coordinates = the context's user space).
    void draw(gfx::Context& context, const gfx::Rect& clip) const;

    const std::vector<WebPageElement>& elements() const { return m_elements; }
    // The element a tap at a point reaches (an index into elements()).
    std::optional<size_t> elementAtPoint(gfx::Point point) const;
    // The request that the button `submitter` (an index into elements()) sends for its form, with
    // the text fields holding `fieldValues` (by element index; the page's values elsewhere).
    std::optional<net::HttpRequest> submission(size_t submitter, const std::map<size_t, std::string>& fieldValues) const;
    // The request of the form of a text field when Return is pressed in it (implicit submission).
    std::optional<net::HttpRequest> implicitSubmission(size_t field, const std::map<size_t, std::string>& fieldValues) const;

    // The markup as laid out: cut and pruned to the bounds above.
    static std::string boundedMarkup(std::string_view html);

    struct Parts; // litehtml's document and our container (WebPage.cpp)

private:
    WebPage();
    std::optional<net::HttpRequest> submit(size_t form, std::optional<size_t> submitter, const std::map<size_t, std::string>& fieldValues) const;

    std::unique_ptr<Parts> m_parts;
    gfx::Size m_size;
    std::string m_title;
    std::vector<std::string> m_imageURLs;
    std::vector<std::string> m_styleSheetURLs;
    std::vector<WebPageElement> m_elements;
};

} // namespace ui
