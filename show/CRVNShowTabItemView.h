// One tab of the show page's tab bar: a centred title ("AvenirLTPro-Black" 14 pt) over an underline
// image ("ShowFeed-Underline") 4 pt below the title's last baseline and exactly as wide as the
// title. Selected: dark text, underline shown; unselected: mid-grey text, underline hidden. A tab
// with a title reports its taps to its delegate (the bar); a tab without one is blank and ignores
// taps. Main thread only.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class CRVNShowTabItemView;

class CRVNShowTabItemViewDelegate {
public:
    virtual ~CRVNShowTabItemViewDelegate() = default;
    // The tab was tapped.
    virtual void didClickOnItem(CRVNShowTabItemView& /*item*/) {}
};

class CRVNShowTabItemView : public ui::View {
public:
    static constexpr double kFontSize = 14;
    static constexpr double kUnderlineOffset = 4;
    static constexpr const char* kUnderlineImageName = "ShowFeed-Underline";
    static gfx::Color selectedTextColor() { return gfx::Color::rgb255(37, 37, 37); }
    static gfx::Color unselectedTextColor() { return gfx::Color::rgb255(96, 96, 96); }

    // initWithText: the label and underline, the tap recogniser for a title, the constraints.
    static std::shared_ptr<CRVNShowTabItemView> create(const std::optional<std::string>& text);
    CRVNShowTabItemView();

    std::string className() const override { return "CRVNShowTabItemView"; }

    const std::shared_ptr<ui::Label>& itemLabel() const { return m_itemLabel; }
    const std::shared_ptr<ui::ImageView>& underlineImage() const { return m_underlineImage; }

    std::shared_ptr<CRVNShowTabItemViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowTabItemViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void select();
    void unselect();
    bool isSelected() const { return !m_underlineImage->isHidden(); }

    // The recogniser's action: tells the delegate.
    void didClickOnItem();

    void layoutSubviews() override;

private:
    void loadContentWithText(const std::optional<std::string>& text);
    void updateViewDataWithViolatorText(const std::optional<std::string>& text);
    void setupConstraints();

    std::shared_ptr<ui::Label> m_itemLabel;
    std::shared_ptr<ui::ImageView> m_underlineImage;
    std::weak_ptr<CRVNShowTabItemViewDelegate> m_delegate;
};
