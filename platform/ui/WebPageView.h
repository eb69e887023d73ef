// The web view's document view: the laid-out page at its own size, inside the web view's scroll
// view, drawn by the renderer from the page (only the part in the clip). It takes the page's taps
// for the web view; the page's text fields lie over it as text fields of their own.
#pragma once

#include "platform/graphics/Context.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {

class WebPage;

class WebPageView : public View {
public:
    using View::View;
    std::string className() const override { return "WebPageView"; }

    const std::shared_ptr<WebPage>& page() const { return m_page; }
    void setPage(std::shared_ptr<WebPage> page) { changeContent(m_page, std::move(page)); }

    // Draws the page within the context's clip (the view's own space is the page's).
    void drawPage(gfx::Context& context) const;

private:
    std::shared_ptr<WebPage> m_page;
};

} // namespace ui
