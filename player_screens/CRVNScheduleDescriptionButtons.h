// The programme panel's button bar: a separator line along the top, and up to two buttons, "Watch
// Now" and a page button ("View Show"). Two buttons share the bar's width either side of a 1 x 24 pt
// grey stroke at its centre, each with its content centred; one button takes the left half with its
// content 15 pt from the left, and the stroke hides. A tap on a button reaches the bar's delegate.
//
// Main thread only; made with create(), after which the owner sends setupConstraints().
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "player_screens/CRVNLivePlayerDescriptionButton.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Both operations are optional (empty bodies).
class CRVNScheduleDescriptionButtonsDelegate {
public:
    virtual ~CRVNScheduleDescriptionButtonsDelegate() = default;
    virtual void didClickOnWatchNowButton() {}
    virtual void didClickOnPageButton() {}
};

class CRVNScheduleDescriptionButtons : public ui::View {
public:
    static constexpr double kStrokeWidth = 1;
    static constexpr double kStrokeHeight = 24;
    static constexpr double kSeparatorInset = 15;

    // init: the bar with both buttons (loadContent).
    static std::shared_ptr<CRVNScheduleDescriptionButtons> create();

    std::string className() const override { return "CRVNScheduleDescriptionButtons"; }

    std::shared_ptr<CRVNScheduleDescriptionButtonsDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNScheduleDescriptionButtonsDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::ImageView>& topSeparator() const { return m_topSeparator; }
    const std::shared_ptr<ui::View>& buttonsContainer() const { return m_buttonsContainer; }
    const std::shared_ptr<ui::View>& verticalStroke() const { return m_verticalStroke; }
    const std::shared_ptr<CRVNLivePlayerDescriptionButton>& watchNowButton() const { return m_watchNowButton; }
    const std::shared_ptr<CRVNLivePlayerDescriptionButton>& pageButton() const { return m_pageButton; }
    // The buttons shown, left to right.
    const std::vector<std::shared_ptr<CRVNLivePlayerDescriptionButton>>& buttons() const { return m_buttons; }

    void setupConstraints();
    // Takes the shown buttons out, then shows the watch button (when `watchNow`) and the page button
    // labelled with `pageText` (when there is one).
    void addButtonswithWatchNowButton(bool watchNow, const std::optional<std::string>& pageText);

    void watchNowButtonClicked();
    void pageButtonClicked();

private:
    void loadContent();
    void addButtons();

    std::weak_ptr<CRVNScheduleDescriptionButtonsDelegate> m_delegate;
    std::shared_ptr<ui::ImageView> m_topSeparator;
    std::shared_ptr<ui::View> m_buttonsContainer;
    std::shared_ptr<ui::View> m_verticalStroke;
    std::shared_ptr<CRVNLivePlayerDescriptionButton> m_watchNowButton;
    std::shared_ptr<CRVNLivePlayerDescriptionButton> m_pageButton;
    std::vector<std::shared_ptr<CRVNLivePlayerDescriptionButton>> m_buttons;
    // The links that place the shown buttons: they go with the buttons, so that a button shown
    // again is placed afresh.
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_placement;
};
