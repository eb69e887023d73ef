// The modal overlay: shows a panel (a CRVNModalView) inside a given view, over a black background
// that fades to 0.9, under a 66-pt header with the panel's title in upper case and a close button.
// The panel, at the view's width less 30, sits in a scroll view: centred vertically when it clears
// the header, else 66 pt from the top, the rest reached by scrolling. The header's close button, and
// on phones a tap beside the panel, dismiss it; once it is gone the panel hears
// dismissalCompletedForPresentingObject with the presenting object (held weakly).
//
// Main thread only. One panel at a time: presenting another takes the first away unannounced.
#pragma once

#include "home/CRVNModalView.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNModalController : public std::enable_shared_from_this<CRVNModalController> {
public:
    static constexpr double kHeaderHeight = 66;
    static constexpr double kPanelWidthMargin = 30;
    static constexpr double kBackgroundAlpha = 0.9;
    static constexpr double kAnimationDuration = 0.3;

    // initWithSuperView: the overlay lives in `superView` (held weakly).
    static std::shared_ptr<CRVNModalController> create(const std::shared_ptr<ui::View>& superView);

    // `screenPosition` moves the panel from its place; the title shows in upper case.
    void presentModalWithScreenPosition(gfx::Point screenPosition, std::shared_ptr<CRVNModalView> modalView,
        const std::string& title, std::weak_ptr<void> presentingObject, bool animated);
    // What the close button and a tap beside the panel do (without animation).
    void dismissModalWithAnimation(bool animated);

    bool isPresenting() const { return m_modalView != nullptr; }
    const std::shared_ptr<CRVNModalView>& modalView() const { return m_modalView; }
    const std::shared_ptr<ui::View>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<ui::View>& headerView() const { return m_headerView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }

    // Places everything again for the view's current size (the overlay's views follow it).
    void layout();

    explicit CRVNModalController(std::weak_ptr<ui::View> superView);

private:
    void buildViews();
    void outsideTapped(ui::GestureRecognizer& recognizer);
    void removeViews();

    std::weak_ptr<ui::View> m_superView;
    std::shared_ptr<ui::View> m_backgroundView;
    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_outsideView; // behind the panel in the scroll view: takes the taps beside it
    std::shared_ptr<ui::TapGestureRecognizer> m_outsideTap;
    std::shared_ptr<CRVNModalView> m_modalView;
    std::weak_ptr<void> m_presentingObject;
    gfx::Point m_screenPosition;
};
