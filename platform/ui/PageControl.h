// A row of page dots: the number of pages and the current one (kept within range); a tap on the
// right of the current dot moves one page on, on the left one page back, and sends value-changed.
#pragma once

#include "platform/ui/Control.h"

#include <optional>

namespace ui {

class PageControl : public Control {
public:
    using Control::Control;
    std::string className() const override { return "PageControl"; }

    long numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(long pages);
    long currentPage() const { return m_currentPage; }
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);
    const std::optional<gfx::Color>& pageIndicatorTintColor() const { return m_pageTint; }
    void setPageIndicatorTintColor(std::optional<gfx::Color> color) { changeContent(m_pageTint, color); }
    const std::optional<gfx::Color>& currentPageIndicatorTintColor() const { return m_currentPageTint; }
    void setCurrentPageIndicatorTintColor(std::optional<gfx::Color> color) { changeContent(m_currentPageTint, color); }

    // The width of the dots for a number of pages (7 points a dot, 9 between), 37 high.
    static gfx::Size sizeForNumberOfPages(long pages);
    gfx::Size intrinsicContentSize() const override { return sizeForNumberOfPages(m_numberOfPages); }

protected:
    void didTapInside(const Touch& touch) override;

private:
    void updateHidden();

    long m_numberOfPages = 0;
    long m_currentPage = 0;
    bool m_hidesForSinglePage = false;
    std::optional<gfx::Color> m_pageTint;
    std::optional<gfx::Color> m_currentPageTint;
};

} // namespace ui
