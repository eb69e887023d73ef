// Feeds arbitrary bytes, read as an HTML page, to the web page layout: bounding of the markup, HTML
// and CSS layout, the touchable elements and forms, and drawing of the first screen. Any crash or
// sanitizer report is a fault.
#include "platform/graphics/ImageContext.h"
#include "platform/ui/WebPage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view html(reinterpret_cast<const char*>(data), size);
    auto page = ui::WebPage::create(html, "https://www.example.com/docs/page.html", { 320, 480 });
    gfx::ImageContext canvas({ 320, 480 }, false, 1);
    page->draw(canvas.context(), { 0, 0, 320, 480 });
    std::map<size_t, std::string> typed;
    for (size_t i = 0; i < page->elements().size(); ++i) {
        const auto& element = page->elements()[i];
        (void)page->elementAtPoint(element.rect.center());
        if (element.kind == ui::WebPageElement::Kind::TextInput) {
            typed[i] = "typed & sent";
            (void)page->implicitSubmission(i, typed);
        }
        (void)page->submission(i, typed);
    }
    return 0;
}
