/*
 * Draws the page where the clip meets the view's bounds, and nothing without a page.
 */
#include "platform/ui/WebPageView.h"

#include "platform/ui/WebPage.h"

namespace ui {

void WebPageView::drawPage(gfx::Context& context) const
{
    if (!m_page)
        return;
    gfx::Rect clip = context.clipBoundingBox().intersection(bounds());
    if (!clip.isEmpty())
        m_page->draw(context, clip);
}

} // namespace ui
