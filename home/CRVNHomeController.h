// The home screen inside the home view controller's view: the header bar over the hero carousel,
// the featured rows in a scroll view that one pan on the whole screen drives (the platform's own
// scrolling is off), the navigation menu (below the last row on phones, a side panel on tablets),
// the signed-in provider's logo and a slot at the bottom for the cast mini-controller. It keeps the
// screen's sign-in state and reports every choice to its delegate; it presents nothing itself.
//
// Rows: items 1..n of the featured feed, each ceil(k x width) high (k 0.37 on phones, 0.2 on
// tablets, in single precision); item 0 is the hero's. Tablets add rows of item 0 at the end (one,
// or two for a feed of one item) and recycle the rows as they scroll, so the list never ends.
//
// Main thread only. Made with create(), then contentView, delegate and loadContent.
#pragma once

#include "home/CRVNAnimatableController.h"
#include "home/CRVNHomeHeaderView.h"
#include "home/CRVNHomeHeroController.h"
#include "home/CRVNHomeShowFeedView.h"
#include "home/CRVNMenuController.h"
#include "home/CRVNMenuControllerDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNProviderWatermarkView.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the home screen controller reports to the home view controller. Every operation is
// optional: nothing is sent when the delegate is gone or does not answer it.
class CRVNHomeControllerDelegate {
public:
    enum class Operation {
        didSelectContent,
        didClickOnTvLive,
        didClickOnSearch,
        didClickOnSchedule,
        didClickOnSettings,
        didClickOnResumeWatching,
        didClickOnProviderWatermarkWithProviderId,
        addViewController,
        displayProviders,
        navigateToURL,
        didOpenMenu,
        didCloseMenu,
        didLogOut,
        didLogOutFromSSO,
    };

    virtual ~CRVNHomeControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void didSelectContent(const std::shared_ptr<QMContent>& /*content*/) {}
    virtual void didClickOnTvLive() {}
    virtual void didClickOnSearch() {}
    virtual void didClickOnSchedule() {}
    virtual void didClickOnSettings() {}
    virtual void didClickOnResumeWatching() {}
    virtual void didClickOnProviderWatermarkWithProviderId(const std::string& /*providerId*/) {}
    virtual void addViewController(const std::shared_ptr<ui::ViewController>& /*viewController*/) {}
    virtual void displayProviders(const std::vector<nlohmann::json>& /*providers*/) {}
    virtual void navigateToURL(const std::string& /*url*/) {}
    virtual void didOpenMenu() {}
    virtual void didCloseMenu() {}
    virtual void didLogOut() {}
    virtual void didLogOutFromSSO() {}
};

class CRVNHomeController : public CRVNAnimatableController,
                           public CRVNHomeHeaderViewDelegate,
                           public CRVNHomeHeroDelegate,
                           public CRVNMenuControllerDelegate,
                           public CRVNProviderWatermarkViewDelegate {
public:
    static constexpr double kTabletHeroHeightShare = 0.618;
    static constexpr float kPhoneHeroSquarePriority = 750;
    static constexpr double kHeaderHeight = 64;
    static constexpr double kCastSlotClosedHeight = 0.1;
    static constexpr double kCastStrokeHeight = 2;
    static constexpr double kCastSlotDuration = 0.15;
    static constexpr double kWatermarkLeft = 15;
    static constexpr double kWatermarkBottom = 17;
    static constexpr double kWatermarkTabletHeight = 30;
    static constexpr double kWatermarkPhoneHeight = 25;
    static constexpr double kWatermarkWidth = 279;
    static constexpr double kWatermarkAlpha = 0.4;
    static constexpr float kPhoneRowHeightShare = 0.37f;
    static constexpr float kTabletRowHeightShare = 0.2f;
    // The pan: rubber band share, the bounce back, the longest swipe, the menu release threshold.
    static constexpr double kRubberBandShare = 0.1;
    static constexpr double kBounceDuration = 0.15;
    static constexpr double kSwipeDuration = 0.16;
    // The swipe a notch of a desktop's wheel makes over the rows, in points.
    static constexpr double kWheelSwipeDistance = 4;
    static constexpr float kMenuDragThresholdShare = 0.75f;
    static constexpr std::string_view kBounceAnimationKey = "bounceAnimation";
    // The search tap's custom event and the pages it is tracked on.
    static constexpr std::string_view kSearchClickedEvent = "SearchClicked";
    static constexpr std::string_view kHomePage = "home";
    static constexpr std::string_view kMenuPage = "menu";
    static constexpr std::string_view kRowsAccessibilityIdentifier = "home-rows";
    static constexpr std::string_view kHeroAccessibilityIdentifier = "home-hero";

    // The sign-in service defaults to the shared one.
    static std::shared_ptr<CRVNHomeController> create(CRVNAuth* auth = nullptr,
        CRVNMenuController::Sources menuSources = CRVNMenuController::Sources::shared());
    ~CRVNHomeController() override;

    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }
    std::shared_ptr<CRVNHomeControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNHomeControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Builds the screen in the content view, lays it out and checks the sign-in state.
    void loadContent();

    bool userIsAuthenticating() const { return m_userIsAuthenticating; }
    // The wait for the sign-in flow's status ends (the sign-in screens closed without one).
    void setUserIsAuthenticating(bool authenticating) { m_userIsAuthenticating = authenticating; }
    bool isUserAuthenticated() const { return m_isUserAuthenticated; }
    int currentFirstFeedViewIndex() const { return m_currentFirstFeedViewIndex; }

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<ui::View>& scrollContainer() const { return m_scrollContainer; }
    const std::shared_ptr<CRVNHomeHeroController>& homeHeroController() const { return m_homeHeroController; }
    std::shared_ptr<ui::View> heroView() const { return m_heroView; }
    const std::shared_ptr<CRVNMenuController>& homeMenuController() const { return m_homeMenuController; }
    const std::shared_ptr<CRVNHomeHeaderView>& headerView() const { return m_headerView; }
    const std::vector<std::shared_ptr<CRVNHomeShowFeedView>>& allFeedViews() const { return m_allFeedViews; }
    const std::shared_ptr<CRVNHomeShowFeedView>& lastAddedFeed() const { return m_lastAddedFeed; }
    const std::shared_ptr<CRVNProviderWatermarkView>& providerWaterMarkView() const { return m_providerWaterMarkView; }
    const std::shared_ptr<ui::View>& phoneMenuContainer() const { return m_phoneMenuContainer; }
    const std::shared_ptr<ui::View>& castMiniControllerContainer() const { return m_castMiniControllerContainer; }
    const std::shared_ptr<ui::LayoutConstraint>& castControllerContainerHeightConstraint() const { return m_castControllerContainerHeightConstraint; }
    const std::shared_ptr<ui::PanGestureRecognizer>& scrollRecognizer() const { return m_scrollRecognizer; }

    // The height of a row for a content view of that width.
    static double feedRowHeightForWidth(double width, bool tablet);
    // How far the rows move for a finger that moved from `initialYPos` to `yPos`, for rows `rowHeight`
    // high (strongly dampened: one row height moves them about 0.54 of a row).
    static double dampenedProgress(double initialYPos, double yPos, double rowHeight);
    double getDampenedProgressWithYPos(double yPos) const;

    // Sign-in state.
    void verifyIfUserIsAuthenticated();
    // The answers of the status check and of the menu's sign-in flow.
    void authenticationStatusDidArrive(CRVNAuthStatus status);
    void signInDidReport(CRVNAuthStatus status, const std::optional<nlohmann::json>& info);
    void updateViewUserIsAuthenticated();
    void setUserIsNotAuthenticated();
    void updateAuthenticationDependetUIWithUserAuthenticated(bool authenticated);
    void userIsNotAuthenticated();
    // Relayed from the sign-in screens by the home view controller.
    void setUserIsAuthenticated();
    void setAuthenticationFailed();
    void setCableProvider(std::optional<std::string> providerId);

    // The cast slot.
    void addSubviewToCastControllerContainer(const std::shared_ptr<ui::View>& castController);
    void updateCastControllerShouldAppear(bool shouldAppear, double minimumHeight);

    // CRVNHomeHeaderViewDelegate
    void homeHeaderViewMenuButtonWasPressed() override;
    void homeHeaderViewSearchButtonWasPressed() override;

    // CRVNHomeHeroDelegate
    void didSelectHeroView(CRVNHomeHeroView& heroView) override;
    void scrollIsAnimating() override;

    // Rows
    void didSelectHomeShowFeedView(CRVNHomeShowFeedView& feedView);

    // CRVNMenuControllerDelegate
    void didTapOnMenuWhileClosed() override;
    void menuTransitionOpenDidStart() override;
    void menuTransitionOpenDidComplete() override;
    void menuTransitionCloseDidComplete() override;
    void menuTransitionWithProgress(float progress) override;
    void didSelectMenuItemWithContent(const std::shared_ptr<QMContent>& content) override;
    void didClickOnLiveTvButton() override;
    void didClickOnSearch() override;
    void didClickOnSignIn() override;
    void didClickOnSignOut() override;
    void didClickOnSchedule() override;
    void didClickOnResumeWatching() override;
    void didClickOnSettings() override;
    void didClickOnSignOutFromSSO() override;
    void didClickOnProviderWatermarkWithProviderId(const std::string& providerId) override;
    void addViewController(const std::shared_ptr<ui::ViewController>& viewController) override;
    void didClickOnCloseButton() override;
    void didOpenMenu() override;
    void didCloseMenu() override;
    // The tablet menu's own close button (its header's left button) is left to the menu, which
    // closes itself; every other report is heard.
    using CRVNHomeHeaderViewDelegate::answers;
    using CRVNHomeHeroDelegate::answers;
    bool answers(CRVNMenuControllerDelegate::Operation operation) const override;

    // CRVNProviderWatermarkViewDelegate
    void providerWatermarkButtonTappedWithId(const std::string& providerId) override;

    // The pan that drives the rows.
    void handlePan(ui::PanGestureRecognizer& recognizer);
    void handlePanState(ui::GestureRecognizerState state, gfx::Point location);
    // A desktop's wheel over the rows: each notch moves one row, as a quick swipe does (positive
    // toward the next row). Answers whether the rows took it.
    bool wheelTurned(double notches);
    bool isDragASwipe() const;
    bool checkIfNextFeedIsNotTheLastFeedView() const;
    void animateScrollViewIfNeeded();
    bool dragMenuIfNeededWithLocation(gfx::Point location);
    bool stopDraggingMenuIfNeddedWithLocation(gfx::Point location);
    const std::shared_ptr<ui::BasicAnimation>& contentViewAnimation() const { return m_contentViewAnimation; }

    // Rows placement and recycling.
    void reorderFeedViewIfNeeded();

    // Transition steps: the screen shrinks and fades towards a show page and comes back from it.
    void animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override;
    void animatorDidAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override;

private:
    CRVNHomeController(CRVNAuth& auth, CRVNMenuController::Sources menuSources);

    CRVNAuth& auth() const { return *m_auth; }
    void createSnapAnimation();
    void initializePanGestureWithLocation(gfx::Point location);
    void setupConstraints();
    void addItemsToScrollView();
    std::shared_ptr<CRVNHomeShowFeedView> makeFeedView(const std::shared_ptr<QMFeedItem>& item, bool showLock);
    void addFeedViewToTheBottom(const std::shared_ptr<CRVNHomeShowFeedView>& feedView);
    void addHeightAndWidthConstraintsToFeedView(const std::shared_ptr<ui::View>& feedView);
    void addFirstItemTopConstraintToView(const std::shared_ptr<ui::View>& feedView, double constant);
    void addToTheTopFeedView(const std::shared_ptr<CRVNHomeShowFeedView>& feedView,
        const std::shared_ptr<ui::View>& nextFeedView, double constant);
    void pinToBottom(const std::shared_ptr<ui::View>& feedView);
    void removeFeedView(const std::shared_ptr<ui::View>& feedView);
    void sendFirstFeedViewToBottom();
    void sendLastFeedViewToTop();
    void bringHeaderToFront();
    // A search tap from the header (source "Home") or the menu ("Menu"), tracked on `page`, then
    // handed to the delegate; nothing at all when the delegate does not open search.
    void trackSearchTapAndForward(std::string_view page, const char* source);
    static bool isTablet();

    template <typename Send>
    void sendToDelegate(CRVNHomeControllerDelegate::Operation operation, Send send)
    {
        auto target = m_delegate.lock();
        if (target && target->answers(operation))
            send(*target);
    }

    CRVNAuth* m_auth;
    CRVNMenuController::Sources m_menuSources;
    bool m_userIsAuthenticating = false;
    bool m_isUserAuthenticated = false;
    int m_currentFirstFeedViewIndex = 0;
    std::shared_ptr<ui::View> m_contentView;
    std::weak_ptr<CRVNHomeControllerDelegate> m_delegate;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_scrollContainer;
    std::shared_ptr<CRVNHomeHeroController> m_homeHeroController;
    std::shared_ptr<ui::View> m_heroView;
    std::shared_ptr<CRVNMenuController> m_homeMenuController;
    std::shared_ptr<CRVNHomeHeaderView> m_headerView;
    std::vector<std::shared_ptr<CRVNHomeShowFeedView>> m_allFeedViews;
    std::shared_ptr<CRVNHomeShowFeedView> m_lastAddedFeed;
    std::shared_ptr<CRVNProviderWatermarkView> m_providerWaterMarkView;
    std::shared_ptr<ui::View> m_phoneMenuContainer;
    std::shared_ptr<ui::View> m_castMiniControllerContainer;
    std::shared_ptr<ui::ImageView> m_horizontalStroke;
    std::shared_ptr<ui::LayoutConstraint> m_castControllerContainerHeightConstraint;
    std::shared_ptr<ui::PanGestureRecognizer> m_scrollRecognizer;
    std::shared_ptr<ui::LayoutConstraint> m_feedViewFirstItemTopConstraint;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_bottomIpadConstraints;
    double m_initialYPos = 0;
    double m_lastYPos = 0;
    double m_initialContentYPos = 0;
    double m_afterLastFeedMenuYPosition = 0;
    double m_initialPanTime = 0;
    std::shared_ptr<ui::BasicAnimation> m_contentViewAnimation;
    fnd::NotificationToken m_authFailedObservation;
    fnd::NotificationToken m_loggedOutObservation;
};
