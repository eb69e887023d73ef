// The header of one menu category: its label, white in "AvenirLTPro-Book" 32, with 15 points to
// either side, and on the right an arrow that shows whether the category is open
// ("ui-icon-menu-arrow-up") or closed ("ui-icon-menu-arrow-down"). The arrow is a button that takes
// no touches (the header's tap recognizer takes them) and is hidden while it has no image. Main
// thread only.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNMenuCategoryView : public ui::View {
public:
    static constexpr double kTitleFontSize = 32;
    static constexpr int kSideMargin = 15;

    static std::shared_ptr<CRVNMenuCategoryView> create();

    std::string className() const override { return "CRVNMenuCategoryView"; }

    const std::shared_ptr<ui::Label>& categoryTitle() const { return m_categoryTitle; }
    const std::shared_ptr<ui::Button>& rightItem() const { return m_rightItem; }
    bool expanded() const { return m_expanded; }

    // The text as it is given (no change of case).
    void setCategoryTitleText(const std::string& text);
    // Stores the flag and shows the matching arrow.
    void setExpanded(bool expanded);
    // Nothing hides the arrow; an image shows it (for the normal state).
    void setRightButtonImage(std::shared_ptr<gfx::Image> image);
    void hideRightButtonImage();

private:
    void loadContent();
    void setupConstraints();

    std::shared_ptr<ui::Label> m_categoryTitle;
    std::shared_ptr<ui::Button> m_rightItem;
    bool m_expanded = false;
};
