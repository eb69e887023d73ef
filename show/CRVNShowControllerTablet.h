// The show page laid out for the landscape tablet screen: the hero on the left with the teal brush
// bar under it, the tab bar and the list in a column on the right (0.366 of the page's width), and
// the cast slot across the whole width at the bottom. A burger button in the top-left corner opens
// the tablet side menu, whose choices the page relays to its delegate (the show page screen); the
// menu's footer follows the viewer's sign-in state and the selected provider's watermark.
//
// Signing in: from the page's sign-in row or the menu's sign-in button the page starts a sign-in and
// stays "authenticating" until the service reports signed in (4) or a final failure; meanwhile
// results saying the viewer is not signed in are ignored and the screen skips its status re-checks.
// The status and sign-in answers keep the page until they arrive; the selected-provider answers hold
// it weakly. The sign-in service may answer on any thread: the menu, the watermark and the flags
// change on the main queue only.
//
// Main thread only. Made with std::make_shared (the menu and the sign-in answers hold it).
#pragma once

#include "home/CRVNMenuControllerDelegate.h"
#include "platform/graphics/Image.h"
#include "show/CRVNShowController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CRVNMenuControllerTablet;
class CRVNShowBrushView;

class CRVNShowControllerTablet : public CRVNShowController, public CRVNMenuControllerDelegate {
public:
    // The list column's share of the page's width.
    static constexpr double kListWidthShare = 0.366;
    static constexpr double kTabBarHeight = 60;
    static constexpr double kBrushBarHeight = 125;
    static constexpr double kCastSlotHeight = 0.1;
    // The sharing and cast buttons keep this far from the hero's right edge.
    static constexpr double kHeroButtonRightMargin = 25;
    static constexpr double kSharingButtonTop = 20;
    static constexpr double kCastButtonTop = 7;
    static constexpr double kCastButtonSide = 44;
    static constexpr double kHideTabViewDuration = 0.5;
    static constexpr std::string_view kBurgerImageName = "ui-icon-menu";
    static constexpr std::string_view kMenuLeftButtonImageName = "Menu-HomeButton";
    static constexpr std::string_view kBurgerButtonIdentifier = "show-menu-button";
    static constexpr std::string_view kMenuAttemptSource = "settings";
    static constexpr std::string_view kPageAttemptSource = "show landing";

    // Makes the side menu over the page's view with the header's left button image.
    using MenuFactory = std::function<std::shared_ptr<CRVNMenuControllerTablet>(std::shared_ptr<ui::View>, std::shared_ptr<gfx::Image>)>;

    using CRVNShowController::CRVNShowController;
    ~CRVNShowControllerTablet() override;

    std::string className() const override { return "CRVNShowControllerTablet"; }

    // How the side menu is made (CRVNMenuControllerTablet::create unless set before loadContent).
    void setMenuFactory(MenuFactory factory) { m_menuFactory = std::move(factory); }

    // Builds the base page, then the tablet's burger button, brush bar, layout and side menu.
    void loadContent() override;
    // Lays the page out (once, from loadContent).
    void setupConstraints();
    void loadWhenSizeAvailable() override;
    // Collapses the tab bar over kHideTabViewDuration: it fades out while the list moves up, then hides.
    void hideTabView() override;
    void setBrushBarTuneInText(const std::string& tuneIn) override;
    // The burger button's action.
    void toggleMenu();

    // Sign-in state, with the menu's footer.
    void verifyIfUserIsAuthenticated() override;
    void updateAuthenticationDependentUIWithUserAuthenticated(bool authenticated) override;
    void userIsNotAuthenticated() override;
    void didClickOnSignIn() override;

    bool userIsAuthenticating() const { return m_userIsAuthenticating; }
    const std::shared_ptr<CRVNShowBrushView>& brushBarView() const { return m_brushBarView; }
    const std::shared_ptr<ui::LayoutConstraint>& tabViewHeightConstraint() const { return m_tabViewHeightConstraint; }
    const std::shared_ptr<ui::Button>& burgerButton() const { return m_burgerButton; }
    const std::shared_ptr<CRVNMenuControllerTablet>& menuController() const { return m_menuController; }

    // CRVNMenuControllerDelegate: the choices listed below are answered; the rest are skipped.
    using CRVNShowController::answers;
    bool answers(CRVNMenuControllerDelegate::Operation operation) const override;
    void didClickOnLeftButton() override;
    void didOpenMenu() override;
    void didCloseMenu() override;
    void didClickOnSchedule() override;
    void didClickOnSettings() override;
    void didClickOnLiveTvButton() override;
    void didClickOnSearch() override;
    void didSelectMenuItemWithContent(const std::shared_ptr<QMContent>& content) override;
    void didClickOnSignOut() override;
    void didClickOnSignOutFromSSO() override;
    void didClickOnProviderWatermarkWithProviderId(const std::string& providerId) override;
    void didClickOnResumeWatching() override { CRVNShowController::didClickOnResumeWatching(); }

private:
    std::shared_ptr<CRVNShowControllerTablet> self();
    // Asks for the selected provider and puts its watermark on the menu, while the page lives.
    void updateMenuWatermarkFromSelectedProvider();
    // The answer to a sign-in started here.
    void signInDidReport(CRVNAuthStatus status, const std::optional<nlohmann::json>& info);

    bool m_userIsAuthenticating = false;
    std::shared_ptr<CRVNShowBrushView> m_brushBarView;
    std::shared_ptr<ui::LayoutConstraint> m_tabViewHeightConstraint;
    std::shared_ptr<ui::Button> m_burgerButton;
    std::shared_ptr<CRVNMenuControllerTablet> m_menuController;
    MenuFactory m_menuFactory;
};
