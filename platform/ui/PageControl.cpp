/*
 * Keeps the page count and current page consistent and turns taps into single page steps. The
 * setters clamp silently, while a tap that changes the page also sends the value-changed event.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>

namespace ui {

void PageControl::setNumberOfPages(long pages)
{
    setNeedsDisplay();
    m_numberOfPages = std::max(0L, pages);
    // The inner max keeps the upper bound from falling below 0 when there are no pages. Going from
    // 5 pages to 3 while on page 4 lands on page 2.
    m_currentPage = std::clamp(m_currentPage, 0L, std::max(0L, m_numberOfPages - 1));
    updateHidden();
    invalidateIntrinsicContentSize();
}

void PageControl::setCurrentPage(long page)
{
    setNeedsDisplay();
    m_currentPage = std::clamp(page, 0L, std::max(0L, m_numberOfPages - 1));
}

void PageControl::setHidesForSinglePage(bool hides)
{
    setNeedsDisplay();
    m_hidesForSinglePage = hides;
    updateHidden();
}

void PageControl::updateHidden()
{
    if (m_hidesForSinglePage)
        setHidden(m_numberOfPages <= 1);
}

gfx::Size PageControl::sizeForNumberOfPages(long pages)
{
    if (pages <= 0)
        return { 0, 37 };
    return { static_cast<double>(pages) * 7 + static_cast<double>(pages - 1) * 9, 37 };
}

void PageControl::didTapInside(const Touch& touch)
{
    if (m_numberOfPages <= 1)
        return;
    gfx::Point p = touch.locationInView(this);
    double dotsWidth = sizeForNumberOfPages(m_numberOfPages).width;
    double start = (bounds().width() - dotsWidth) / 2;
    // One dot plus its gap is 16 wide, and 3.5 is half a dot. With 3 pages in 100 points, page 1
    // has its middle at 30.5 + 16 + 3.5 = 50.
    double currentMid = start + static_cast<double>(m_currentPage) * 16 + 3.5;
    long page = p.x > currentMid ? m_currentPage + 1 : m_currentPage - 1;
    page = std::clamp(page, 0L, m_numberOfPages - 1);
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace ui
