// The tablet's navigation menu: a side panel 0.34 of its owner's view wide that slides in from the
// left edge over the owner's screen while the rest of the screen darkens. Its header carries the
// owner's left button (close or home), the channel logo, the cast button and the search button; its
// footer is the shared menu footer. Categories, rows, sign-in and sign-out are the shared menu
// controller's; the footer's schedule and settings buttons report to the delegate as there.
//
// Views: the owner's view (the superview) receives, from back to front, the back fade (black, alpha
// 0 closed, 0.7 open, taps on it handled by didTapMenuBackFadeView), the details area (clear, right
// of the menu, for detail pages) and the menu view (its title strip hidden; footer and header on top).
// The menu's right edge is the superview's left edge + menuRightConstraint's constant: 0 closed, the
// menu's width open. A view at alpha 0 takes no touches, so the closed menu leaves the screen usable.
//
// Motion: five ease-out timed animations, made once and reused, each started under its key (a new
// start replaces a running one): the menu's move (0.15 s, "menuViewMoveAnimation"), its fade mask
// (0.8 closed, 0 open, 0.15 s, "menuViewFadeMaskAnimation"), the back fade (0.05 s,
// "menuBackFadeAnimation"), the left panel's slide (0.15 s, "openCloseSettingsAnimation") and the
// details area's fade (0.05 s, "detailsFadeAnimation"). menuOn flips when a toggle starts.
//
// The left panel: a view controller whose view covers the menu exactly and moves with it; it slides
// up from below the menu's bottom edge when shown animated and slides down and is removed when
// closed. Installing a panel while another one is installed replaces the earlier one (it leaves the
// superview and its parent controller). A panel installed without animation (a player's
// preferences) stays installed across closings.
//
// The footer's schedule and settings buttons open the schedule container or the settings container
// as the left panel, sliding up over the menu; the menu is their delegate. A panel's close button
// slides it away and reports the menu's page view again. The settings' detail pages show in the
// details area; closing the settings hides that area at once. A show or the live stream asked for
// from the schedule goes the way of the menu's own selections (the panel stays for the live stream).
//
// Selections (shows, resume watching, live, the provider logo, search, taps on the darkened screen)
// close the open menu first and tell the delegate once the move has ended. On a menu without a
// delegate (a player's panel-only menu) a tap on the darkened screen runs the owner's panel close
// request (setPanelCloseRequest: the panel's own close, which reports to its player and closes the
// menu), so that the player goes on as after that close; without a request the menu just closes.
//
// Main thread only. Made with create() and owned by std::shared_ptr.
#pragma once

#include "home/CRVNMenuController.h"
#include "home/CRVNMenuHeaderView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "player_screens/CRVNScheduleNavigationController.h"
#include "settings/CRVNSettingsViewController.h"

#include <functional>
#include <memory>
#include <string_view>

class CRVNMenuControllerTablet : public CRVNMenuController,
                                 public CRVNMenuHeaderViewDelegate,
                                 public CRVNScheduleNavigationControllerDelegate,
                                 public CRVNSettingsViewControllerDelegate {
public:
    static constexpr double kWidthShare = 0.34;
    static constexpr double kHeaderHeight = 64;
    static constexpr double kFooterHeight = 140;
    static constexpr double kClosedMaskAlpha = 0.8;
    static constexpr double kOpenBackFadeAlpha = 0.7;
    static constexpr double kMoveDuration = 0.15;
    static constexpr double kMaskFadeDuration = 0.15;
    static constexpr double kBackFadeDuration = 0.05;
    static constexpr double kLeftPanelDuration = 0.15;
    static constexpr double kDetailsFadeDuration = 0.05;

    static constexpr std::string_view kMoveAnimationKey = "menuViewMoveAnimation";
    static constexpr std::string_view kMaskAnimationKey = "menuViewFadeMaskAnimation";
    static constexpr std::string_view kBackFadeAnimationKey = "menuBackFadeAnimation";
    static constexpr std::string_view kLeftPanelAnimationKey = "openCloseSettingsAnimation";
    static constexpr std::string_view kDetailsAnimationKey = "detailsFadeAnimation";

    // initWithSuperview:andLeftButtonImage:. The superview is the owner's view that the menu slides
    // over; the image is the header's left button's (none leaves the button empty).
    static std::shared_ptr<CRVNMenuControllerTablet> create(std::shared_ptr<ui::View> superview,
        std::shared_ptr<gfx::Image> leftButtonImage, Sources sources = Sources::shared());
    ~CRVNMenuControllerTablet() override;

    // Lays out the menu, its header and footer, the back fade and the details area. Sent once,
    // after creation.
    void setupConstraints() override;

    // toggleMenuWithLeftViewController with none.
    void toggleMenu() override;
    // Closes the open menu, or opens the closed one (first installing `panel`, when given, without
    // animation, and bringing the table back to its top).
    void toggleMenuWithLeftViewController(const std::shared_ptr<ui::ViewController>& panel);
    // Toggles and runs `completion` once, when the move ends, whether it reached its end or was
    // replaced by a later move.
    void toggleMenuWithCompletion(std::function<void()> completion);
    void openMenuAnimation();
    void closeMenuAnimation();

    // The left panel.
    void presentLeftViewController(const std::shared_ptr<ui::ViewController>& panel, bool animated);
    void setupLeftViewControllerConstraints();
    void openLeftViewControllerAnimation();
    void closeLeftViewControllerAnimation();

    // The details area: a detail page beside the menu (not made a child view controller).
    void showDetailsViewController(const std::shared_ptr<ui::ViewController>& page);
    void dismissDetailsViewController();

    // Selections: the menu closes, then the delegate hears the choice.
    void presentShowWithContent(const std::shared_ptr<QMContent>& content) override;
    void presentResumeWatching() override;
    void openLiveFromMenu() override;
    void openLiveTV();
    void menuFooterViewProviderWatermarkWasPressedWithId(const std::string& providerId) override;

    // The footer's schedule and settings buttons: their containers open as the left panel.
    void menuFooterViewScheduleButtonWasPressed() override;
    void menuFooterViewSettingsButtonWasPressed() override;

    // The settings panel.
    void didClickSettingsCloseButton() override;
    void didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& page) override;
    void didRequestDetailsViewControllerDismissal() override;

    // The schedule panel.
    void didClickNavigationCloseButton() override;
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override;
    void didSelectLiveTV() override;

    // The header's buttons.
    void menuHeaderViewLeftButtonWasPressed() override;
    void menuHeaderViewRightButtonWasPressed() override;

    // A tap on the darkened screen.
    void didTapMenuBackFadeView(ui::GestureRecognizer& recognizer);
    // What a tap on the darkened screen of a menu without delegate does in place of a bare close.
    void setPanelCloseRequest(std::function<void()> request) { m_panelCloseRequest = std::move(request); }

    const std::shared_ptr<ui::View>& superview() const { return m_superview; }
    const std::shared_ptr<CRVNMenuHeaderView>& menuHeaderView() const { return m_menuHeaderView; }
    const std::shared_ptr<ui::View>& menuBackFadeView() const { return m_menuBackFadeView; }
    const std::shared_ptr<ui::View>& detailsContentView() const { return m_detailsContentView; }
    const std::shared_ptr<ui::BasicAnimation>& menuBackFadeAnimation() const { return m_menuBackFadeAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& maskFadeAnimation() const { return m_maskFadeAnimation; }
    const std::shared_ptr<ui::BasicAnimation>& menuMoveAnimation() const { return m_menuMoveAnimation; }
    const std::shared_ptr<ui::LayoutConstraint>& menuRightConstraint() const { return m_menuRightConstraint; }
    const std::shared_ptr<ui::ViewController>& leftViewController() const { return m_leftViewController; }
    const std::shared_ptr<ui::LayoutConstraint>& leftViewControllerTopConstraint() const { return m_leftViewControllerTopConstraint; }
    const std::shared_ptr<ui::BasicAnimation>& openCloseLeftViewControllerAnimation() const { return m_openCloseLeftViewControllerAnimation; }
    const std::shared_ptr<ui::ViewController>& currentDetailsViewController() const { return m_currentDetailsViewController; }
    const std::shared_ptr<ui::BasicAnimation>& detailsFadeAnimation() const { return m_detailsFadeAnimation; }
    const std::shared_ptr<ui::TapGestureRecognizer>& backFadeTapRecognizer() const { return m_backFadeTapRecognizer; }

protected:
    CRVNMenuControllerTablet(std::shared_ptr<ui::View> superview, Sources sources);
    // The construction steps that hand out the menu itself; a factory calls it once, right after
    // making the menu (create() does so for this class).
    void finishCreation(std::shared_ptr<gfx::Image> leftButtonImage);

private:
    void loadContent(std::shared_ptr<gfx::Image> leftButtonImage);
    void createAnimations();
    std::weak_ptr<CRVNMenuControllerTablet> weakSelf();
    // Closes the open menu and then runs `then`; on a menu already closed (or closing) runs it at once.
    void closeMenuThen(std::function<void()> then);
    // The panel rule of a show or resume-watching choice: a visible panel slides away.
    void closeVisibleLeftViewController();
    // Takes `panel` out at once: its slide stops, its view leaves the superview, it leaves its parent.
    void removeLeftViewController(std::shared_ptr<ui::ViewController> panel);
    void removeDetailsPage(std::shared_ptr<ui::ViewController> page);
    // The menu's page view again, once a panel's close button took the panel away.
    static void trackMenuPage();

    std::shared_ptr<ui::View> m_superview;
    std::function<void()> m_panelCloseRequest;
    std::shared_ptr<CRVNMenuHeaderView> m_menuHeaderView;
    std::shared_ptr<ui::View> m_menuBackFadeView;
    std::shared_ptr<ui::View> m_detailsContentView;
    std::shared_ptr<ui::BasicAnimation> m_menuBackFadeAnimation;
    std::shared_ptr<ui::BasicAnimation> m_maskFadeAnimation;
    std::shared_ptr<ui::BasicAnimation> m_menuMoveAnimation;
    std::shared_ptr<ui::LayoutConstraint> m_menuRightConstraint;
    std::shared_ptr<ui::ViewController> m_leftViewController;
    std::shared_ptr<ui::LayoutConstraint> m_leftViewControllerTopConstraint;
    std::shared_ptr<ui::BasicAnimation> m_openCloseLeftViewControllerAnimation;
    std::shared_ptr<ui::ViewController> m_currentDetailsViewController;
    std::shared_ptr<ui::BasicAnimation> m_detailsFadeAnimation;
    std::shared_ptr<ui::TapGestureRecognizer> m_backFadeTapRecognizer;
};
