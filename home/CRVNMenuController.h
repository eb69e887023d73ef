// The navigation menu's shared behaviour, for the phone and tablet menus that derive from it: the
// table of menu categories (the content store's menu, taken once at creation) with their show rows,
// category taps (opening in place as an accordion, the live entry, the resume-watching entry, deep
// links), show taps, the footer's actions with a reachability check before sign-in and sign-out,
// and the tracking of all of these. The owner does the navigation through the delegate; the menu
// never presents a screen. This class lays nothing out and never opens or closes: setupConstraints
// and toggleMenu are the subclasses' (they also keep menuOn).
//
// The hidden offset h: with the environment's `resumeWatchingMenu` flag on, the content store puts a
// "Resume Watching" category first; while the resume store's continue-watching list is empty that
// category is hidden (h = 1), so section s shows category s + h, and a category header carries s + h
// as its tag. With the flag on, the menu redraws its table on "reloadMenu" (the model is not asked
// again). A category's `expanded` flag lives in the shared model, so it outlasts this menu.
//
// Sign-in and sign-out share the reachability key "MenuReachabilityUniqueIdentifier": a second
// request before the first status arrives replaces the first's pending check. The sign-in check
// holds the menu until its status arrives; the sign-out check holds it weakly. Status -1 (unknown)
// counts as reachable.
//
// Main thread only. Made with create() and owned by std::shared_ptr (the table, the footer and the
// alerts hold it weakly).
#pragma once

#include "content/QMForward.h"
#include "home/CRVNMenuControllerDelegate.h"
#include "home/CRVNMenuFooterView.h"
#include "home/CRVNMenuView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNDistributorsDistributorItem;
class CRVNVideoOnDemandResumeDataManager;

namespace ui {
class Window;
}

class CRVNMenuController : public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public CRVNMenuFooterViewDelegate,
                           public ui::AlertViewDelegate,
                           public std::enable_shared_from_this<CRVNMenuController> {
public:
    static constexpr double kFirstRowHeight = 60;
    static constexpr double kRowHeight = 45;
    static constexpr double kHeaderHeight = 48;

    static constexpr std::string_view kLiveLinkType = "Live";
    static constexpr std::string_view kResumeWatchingLinkType = "ResumeWatching";
    static constexpr std::string_view kLiveClickTitle = "Live On Quillmere";
    static constexpr std::string_view kResumeWatchingClickTitle = "Resume Watching";
    static constexpr std::string_view kOfflineAlertTitle = "The internet connection appears to be offline";
    static constexpr std::string_view kSignInOfflineMessage = "Unable to sign in. Please check your connection and try signing in again.";
    static constexpr std::string_view kSignOutOfflineMessage = "Unable to sign out. Please check your connection and try signing out again.";
    static constexpr std::string_view kSignOutConfirmationMessage = "Are you sure you want to sign out?";

    // What the menu reads of the rest of the application, taken once at creation.
    struct Sources {
        // The menu model; none reads as a menu without categories.
        std::shared_ptr<QMMenu> menu;
        // The environment's `resumeWatchingMenu` flag.
        bool resumeWatchingMenu = false;
        // The store whose continue-watching list decides the hidden offset; none reads as an empty list.
        const CRVNVideoOnDemandResumeDataManager* resumeStore = nullptr;
        // Whether the viewer signed in through the system's single sign-on.
        std::function<bool()> signedInWithSSO;
        // Hands a category's deep link (as it stands, empty included) to the deep-link router.
        std::function<void(const std::string& deepLink, const std::shared_ptr<ui::Window>& window)> openDeepLink;

        // The content store's menu, the shared environment's flag, the shared resume store, the
        // sign-in service and a new deep-link handler for every link.
        static Sources shared();
    };

    // initWithMenuView:andFooterView:
    static std::shared_ptr<CRVNMenuController> create(std::shared_ptr<CRVNMenuView> menuView,
        std::shared_ptr<CRVNMenuFooterView> footerView, Sources sources = Sources::shared());
    ~CRVNMenuController() override;
    CRVNMenuController(const CRVNMenuController&) = delete;
    CRVNMenuController& operator=(const CRVNMenuController&) = delete;

    const std::shared_ptr<CRVNMenuView>& menuView() const { return m_menuView; }
    const std::shared_ptr<CRVNMenuFooterView>& menuFooterView() const { return m_menuFooterView; }
    const std::shared_ptr<QMMenu>& menu() const { return m_menu; }
    bool isMenuOn() const { return m_menuOn; }
    void setMenuOn(bool on) { m_menuOn = on; }
    bool menuIsTransitioning() const { return m_menuIsTransitioning; }
    void setMenuIsTransitioning(bool transitioning) { m_menuIsTransitioning = transitioning; }
    bool menuCompletelyClosed() const { return m_menuCompletelyClosed; }
    void setMenuCompletelyClosed(bool closed) { m_menuCompletelyClosed = closed; }
    bool hasLoaded() const { return m_hasLoaded; }
    void setHasLoaded(bool loaded) { m_hasLoaded = loaded; }
    std::shared_ptr<CRVNMenuControllerDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNMenuControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The subclasses lay the menu out and open or close it.
    virtual void setupConstraints() {}
    virtual void toggleMenu() {}

    // The "reloadMenu" observer: redraws the table.
    void reloadMenu(const fnd::Notification& notification);
    // Whether the menu observes "reloadMenu" (only with the `resumeWatchingMenu` flag on).
    bool observesReloadMenu() const { return m_reloadMenuObserver.isActive(); }

    // The sign-in state, forwarded to the footer.
    virtual void beganAuthentication();
    virtual void setUserIsAuthenticated(bool authenticated);
    virtual void setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
        const std::shared_ptr<const CRVNDistributorsDistributorItem>& item);

    // Navigation through the delegate; the tablet menu closes first.
    virtual void presentShowWithContent(const std::shared_ptr<QMContent>& content);
    virtual void presentResumeWatching();
    virtual void openLiveFromMenu();

    // A category header was tapped (the recognizer's view carries the category's index).
    void tapHeaderFunction(ui::GestureRecognizer& recognizer);

    // The footer's reports.
    void menuFooterViewScheduleButtonWasPressed() override;
    void menuFooterViewSettingsButtonWasPressed() override;
    void menufooterViewSignInButtonWasPressed() override;
    void menuFooterViewSignOutButtonWasPressed() override;
    void menuFooterViewProviderWatermarkWasPressedWithId(const std::string& providerId) override;

    // The sign-out confirmation: button 1 ("Yes") signs out after the reachability check.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, long buttonIndex) override;

    // The table.
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // h: 1 while the flag is on and the continue-watching list is empty, else 0.
    int hiddenOffset() const;

protected:
    CRVNMenuController(std::shared_ptr<CRVNMenuView> menuView, std::shared_ptr<CRVNMenuFooterView> footerView, Sources sources);
    // The construction steps that hand out the controller itself (table, footer, "reloadMenu");
    // a subclass's factory calls it once, right after making the controller.
    void attach();

    // Sends the operation when the delegate is set and answers it.
    template<typename Send>
    void sendToDelegate(CRVNMenuControllerDelegate::Operation operation, Send send)
    {
        auto delegate = m_delegate.lock();
        if (delegate && delegate->answers(operation))
            send(*delegate);
    }

private:
    // Category i of the model, or none.
    std::shared_ptr<QMMenuCategory> categoryAt(int index) const;
    size_t categoryCount() const;
    // A telemetry click on the menu with the given keys; an Amplitude click with the button name.
    static void trackMenuClick(nlohmann::json keys);
    static void trackMenuButtonClick(const std::string& buttonName);
    void openCategoryInPlace(int index, const std::shared_ptr<QMMenuCategory>& category, const std::shared_ptr<ui::View>& header);
    void signOutWhenReachable();

    std::shared_ptr<CRVNMenuView> m_menuView;
    bool m_menuOn = false;
    bool m_menuIsTransitioning = false;
    std::weak_ptr<CRVNMenuControllerDelegate> m_delegate;
    std::shared_ptr<CRVNMenuFooterView> m_menuFooterView;
    bool m_menuCompletelyClosed = false;
    std::shared_ptr<QMMenu> m_menu;
    bool m_hasLoaded = false;
    Sources m_sources;
    fnd::NotificationToken m_reloadMenuObserver;
};
