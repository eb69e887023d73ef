// The tablet show page: its two columns at 1024 x 768 (with and without a tab bar, and the tab bar
// collapsing), the burger button and the side menu, the menu's choices relayed to the page's host,
// and the sign-in state the page keeps on the menu: the status check, sign-in from the page or the
// menu, sign-out, and answers of the sign-in service that arrive on another thread.
#include "show/CRVNShowControllerTablet.h"

#include "config/CRVNEnvironment.h"
#include "content/QMDataMediator.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "home/CRVNMenuControllerTablet.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "show/CRVNShowBrushView.h"
#include "show/CRVNShowHeroView.h"
#include "show/CRVNShowTabView.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "tests/show/ShowPageTestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;
using show_page_test::lanternBay;

// Named apart from the other show page tests, which share its unity batch.
namespace tablet_page {

using Log = std::vector<std::string>;

// A side menu that records the sign-in state it is told, and whether it was told on the main thread.
class RecordingMenu : public CRVNMenuControllerTablet {
public:
    // Creation takes two steps: the private constructor rules out make_shared, and finishCreation
    // runs once a shared_ptr already owns the menu. The menu is returned fully built, so the
    // page's factory has nothing left to call.
    static std::shared_ptr<RecordingMenu> make(std::shared_ptr<ui::View> superview, std::shared_ptr<gfx::Image> image, Log& log)
    {
        Sources sources;
        // Fixed answers for what the menu would ask of the app: no single sign-on session, and
        // deep links that go nowhere. The tests therefore depend on the sign-in state alone.
        sources.signedInWithSSO = [] { return false; };
        sources.openDeepLink = [](const std::string&, const std::shared_ptr<ui::Window>&) {};
        std::shared_ptr<RecordingMenu> menu(new RecordingMenu(std::move(superview), std::move(sources), log));
        // Keeps a copy before the next line moves the image away; swapping the two lines would
        // leave this field null.
        menu->leftButtonImage = image;
        menu->finishCreation(std::move(image));
        return menu;
    }
    void beganAuthentication() override
    {
        // Recorded before the base class runs, so the line stands ahead of anything the base call
        // might add to the log. The two overrides below keep the same order.
        record("menu beganAuthentication");
        CRVNMenuControllerTablet::beganAuthentication();
    }
    void setUserIsAuthenticated(bool authenticated) override
    {
        record(std::string("menu signedIn ") + (authenticated ? "YES" : "NO"));
        CRVNMenuControllerTablet::setUserIsAuthenticated(authenticated);
    }
    void setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
        const std::shared_ptr<const CRVNDistributorsDistributorItem>& item) override
    {
        // Tells a missing provider from an empty one: nullopt is written as '(none)', an empty
        // string as ''. The item part separates no item at all from an item without an id.
        // Sign-out, for example, is expected to log "menu watermark '' no item", so an empty
        // string has to arrive there, not nullopt.
        record("menu watermark '" + providerId.value_or("(none)") + "' " + (item ? item->_id().value_or("no id") : std::string("no item")));
        CRVNMenuControllerTablet::setWaterMarkWithProviderId(providerId, item);
    }

    std::shared_ptr<gfx::Image> leftButtonImage;
    bool allOnMainThread = true;

private:
    RecordingMenu(std::shared_ptr<ui::View> superview, Sources sources, Log& log)
        : CRVNMenuControllerTablet(std::move(superview), std::move(sources))
        , m_log(log)
    {
    }
    // Each override above passes through here, which is why the thread check lives in one place.
    void record(std::string line)
    {
        // Latches: once one call comes in off the main thread the flag stays false, however many
        // correct calls follow.
        allOnMainThread = allOnMainThread && fnd::isMainThread();
        m_log.push_back(std::move(line));
    }
    // The same log that the host and the sign-in recorder write to, so one vector shows the order
    // of calls across all three. It is a reference, so the log must outlive every call that
    // records.
    Log& m_log;
};

// The page's host: records every operation it is sent; `answering` false answers none.
class RecordingHost : public CRVNShowControllerDelegate {
public:
    explicit RecordingHost(Log& log) : m_log(log) {}
    // The answer is the same for every operation. With `answering` false, a line that still turns
    // up in the log means the page called without asking first.
    bool answers(Operation) const override { return answering; }
    void shouldGoBack() override { m_log.push_back("host shouldGoBack"); }
    void didClickOnSchedule() override { m_log.push_back("host didClickOnSchedule"); }
    void didClickOnTvLive() override { m_log.push_back("host didClickOnTvLive"); }
    void didClickOnSearch() override { m_log.push_back("host didClickOnSearch"); }
    void didClickOnSettings() override { m_log.push_back("host didClickOnSettings"); }
    void didClickOnProviderWatermarkWithProviderId(const std::string& id) override { m_log.push_back("host didClickOnProviderWatermark " + id); }
    void didSelectContent(const std::shared_ptr<QMContent>& content) override { m_log.push_back("host didSelectContent " + content->name()); }
    void displayProviders(const std::vector<json>& providers) override
    {
        std::string line = "host displayProviders";
        // A provider without an identifier adds just a space. json::value throws on an entry that
        // is not an object, so such entries have to be dropped before the list gets here.
        for (const auto& provider : providers)
            line += " " + provider.value("identifier", "");
        m_log.push_back(line);
    }
    void navigateToURL(const std::string& url) override { m_log.push_back("host navigateToURL " + url); }
    void didClickOnResumeWatching() override { m_log.push_back("host didClickOnResumeWatching"); }
    void didOpenMenu() override { m_log.push_back("host didOpenMenu"); }
    void didCloseMenu() override { m_log.push_back("host didCloseMenu"); }
    void didLogOut() override { m_log.push_back("host didLogOut"); }
    void didLogOutFromSSO() override { m_log.push_back("host didLogOutFromSSO"); }

    bool answering = true;

private:
    Log& m_log;
};

// The sign-in service as the page sees it: records the calls and keeps the answers for the test.
struct RecordingSignIn {
    explicit RecordingSignIn(Log& log) : log(log) {}

    // The lambdas capture `this`, so the recorder must stay at its address for as long as a page
    // can call the service. The fixture keeps it as a member, while the pages are locals of the
    // tests.
    CRVNShowController::SignInService service()
    {
        CRVNShowController::SignInService signIn;
        // The callback is stored and not called, here and in the two requests below. Each test
        // decides when an answer arrives, on which thread, or whether it arrives at all.
        signIn.getAuthenticationStatus = [this](CRVNAuth::StatusCallback callback) {
            log.push_back("auth getAuthenticationStatus");
            statusCallbacks.push_back(std::move(callback));
        };
        signIn.authenticateUsingBlock = [this](CRVNAuth::AuthCallback callback) {
            log.push_back("auth authenticateUsingBlock");
            authCallbacks.push_back(std::move(callback));
        };
        signIn.getSelectedProviderUsingBlock = [this](CRVNAuth::SelectedProviderCallback callback) {
            log.push_back("auth getSelectedProvider");
            providerCallbacks.push_back(std::move(callback));
        };
        signIn.setAuthenticationAttemptSource = [this](std::string source) { log.push_back("auth attemptSource " + source); };
        // Reads the field when asked, not when the service is built, so a test can set the
        // distributor at any time before the answer that needs it. Left unset, it gives null.
        signIn.cableProviderDistributor = [this] { return distributor; };
        signIn.setLogout = [this] { log.push_back("auth setLogout"); };
        return signIn;
    }

    Log& log;
    // Requests are kept in the order they were made, and answering one does not remove it: at(0)
    // belongs to the first request, at(1) to the second. The two vectors below work alike.
    std::vector<CRVNAuth::StatusCallback> statusCallbacks;
    std::vector<CRVNAuth::AuthCallback> authCallbacks;
    std::vector<CRVNAuth::SelectedProviderCallback> providerCallbacks;
    std::shared_ptr<const CRVNDistributorsDistributorItem> distributor;
};

// Layout puts every edge on the screen's pixel grid, as the device does: the view's edges are those
// of `expected` rounded to the nearest pixel.
void expectFrame(const ui::View& view, gfx::Rect expected)
{
    SCOPED_TRACE(view.className());
    const double scale = fnd::Device::currentDevice().screenScale();
    // Scales to device pixels, rounds, and scales back. At a scale of 2, 374.78 becomes 749.56,
    // then 750, then 375; 649.22 becomes 1298.44, then 1298, then 649.
    const auto pixel = [scale](double value) { return std::round(value * scale) / scale; };
    const auto frame = view.frame();
    EXPECT_DOUBLE_EQ(frame.origin.x, pixel(expected.origin.x));
    EXPECT_DOUBLE_EQ(frame.origin.y, pixel(expected.origin.y));
    // The far edges are compared, not the width and height, because each edge is rounded on its
    // own. At a scale of 1, a view from 0.4 to 1.6 is drawn from 0 to 2: two wide, though its
    // width of 1.2 would round to 1.
    EXPECT_DOUBLE_EQ(frame.maxX(), pixel(expected.maxX()));
    EXPECT_DOUBLE_EQ(frame.maxY(), pixel(expected.maxY()));
}

class ShowControllerTabletTest : public show_page_test::ShowPageFixture {
protected:
    ShowControllerTabletTest() : ShowPageFixture(fnd::UserInterfaceIdiom::Pad, { 1024, 768 }) {}

    // The tablet page for `selection`, built and laid out as the screen builds it.
    std::shared_ptr<CRVNShowControllerTablet> open(std::shared_ptr<QMContent> selection)
    {
        // The selection goes into the store before the page exists, since the page is handed the
        // store and no content of its own.
        store->setCurrentSelectedContent(std::move(selection));
        auto page = std::make_shared<CRVNShowControllerTablet>(*store);
        page->setSignIn(signIn.service());
        // The factory also leaves the menu in the fixture, so `menu` is the one made for the page
        // opened last. This and the other setters come before loadContent, so the page has its
        // collaborators in place when it loads.
        page->setMenuFactory([this](std::shared_ptr<ui::View> superview, std::shared_ptr<gfx::Image> image) {
            menu = RecordingMenu::make(std::move(superview), std::move(image), log);
            return menu;
        });
        page->setDelegate(host);
        page->setContentView(contentView);
        page->loadContent();
        // Forces the layout now, so that a test can read frames as soon as it has the page.
        contentView->layoutIfNeeded();
        return page;
    }
    std::shared_ptr<CRVNShowControllerTablet> openShow() { return open(std::make_shared<QMShow>(lanternBay())); }

    ui::TestDriver driver;
    // Declared before `signIn` and `host`, whose initialisers bind references to it. Members are
    // built in this order and destroyed in reverse, so the log also outlives both of them.
    Log log;
    RecordingSignIn signIn { log };
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(log);
    std::shared_ptr<RecordingMenu> menu;
};

TEST_F(ShowControllerTabletTest, TheTwoColumnsAtTabletSizeWithAndWithoutATabBar)
{
    const double list = 1024 * CRVNShowControllerTablet::kListWidthShare; // 374.78, drawn 375
    const double hero = 1024 - list;                                       // 649.22, drawn 649
    // The cast slot is 0.1 high when nothing fills it, so its top is at 767.9 and the views above
    // it end there.
    const double castTop = 768 - 0.1;
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> content;
        double tabBarHeight;
    };
    // A height of 0 stands for a page without any tab bar, not for a collapsed one: the loop then
    // expects tabView() to be null.
    const Case cases[] {
        { "show", std::make_shared<QMShow>(lanternBay()), 60 },
        { "promotion", std::make_shared<QMPromo>(json { { "name", "Promo" } }), 0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        contentView->removeFromSuperview();
        // Each case gets a content view of its own, so the frames and the stacking order checked
        // below come from one page's views and not from those of the case before.
        contentView = ui::View::create({ 0, 0, 1024, 768 });
        window->addSubview(contentView);
        auto page = open(test.content);
        EXPECT_EQ(contentView->backgroundColor(), gfx::Color::rgb255(237, 237, 239));
        if (test.tabBarHeight > 0) {
            ASSERT_TRUE(page->tabView());
            expectFrame(*page->tabView(), { hero, 0, list, 60 });
            EXPECT_DOUBLE_EQ(page->tabViewHeightConstraint()->constant(), 60);
        } else {
            EXPECT_FALSE(page->tabView());
        }
        // The list fills what the tab bar leaves: from 60 to 767.9 for the show, a height of
        // 707.9, and from 0 to 767.9 for the promotion.
        expectFrame(*page->tableView(), { hero, test.tabBarHeight, list, castTop - test.tabBarHeight });
        expectFrame(*page->tableViewBackgroundView(), page->tableView()->frame());
        // The hero takes the left column down to 642.9, and the 125 high brush bar continues from
        // there to 767.9. Both share that edge, so rounding cannot open a gap between them.
        expectFrame(*page->heroView(), { 0, 0, hero, castTop - 125 });
        expectFrame(*page->brushBarView(), { 0, castTop - 125, hero, 125 });
        expectFrame(*page->miniCastControllerContainer(), { 0, castTop, 1024, 0.1 });
        // The frame cannot show this height: 767.9 and 768 both round to 768, which draws the slot
        // with no height. The constraint is where 0.1 can be seen.
        EXPECT_EQ(page->miniCastControllerHeightConstraint()->constant(), 0.1);
        expectFrame(*page->castButton(), { hero - 25 - 44, 7, 44, 44 });
        // The expected edge, 624.22, is not rounded here, while the drawn one lies on the pixel
        // grid. Rounding moves an edge by half a pixel at most, hence the tolerance.
        EXPECT_NEAR(page->sharingButton()->frame().maxX(), hero - 25, 0.5);
        EXPECT_DOUBLE_EQ(page->sharingButton()->frame().origin.y, 20);

        // The burger button: top-left, its image inside the insets, over the hero; the cast slot in
        // front of the page's own views, the side menu over everything.
        const auto& burger = page->burgerButton();
        EXPECT_EQ(burger->accessibilityIdentifier(), "show-menu-button");
        const auto image = gfx::Image::imageNamed("ui-icon-menu");
        ASSERT_TRUE(image);
        expectFrame(*burger, { 0, 0, image->size().width + 50, image->size().height + 45 });
        EXPECT_GT(burger->layer().shadowOpacity(), 0);
        EXPECT_EQ(menu->superview(), contentView);
        EXPECT_EQ(menu->leftButtonImage, gfx::Image::imageNamed("Menu-HomeButton"));
        EXPECT_FALSE(menu->isMenuOn());
        const auto& views = contentView->subviews();
        // Position among the subviews, where a later view is drawn in front of an earlier one. The
        // comparisons below thus read from back to front.
        auto at = [&views](const std::shared_ptr<ui::View>& view) { return std::find(views.begin(), views.end(), view) - views.begin(); };
        EXPECT_LT(at(page->heroView()), at(page->brushBarView()));
        EXPECT_LT(at(page->brushBarView()), at(burger));
        EXPECT_LT(at(burger), at(page->miniCastControllerContainer()));
        EXPECT_LT(at(page->miniCastControllerContainer()), at(menu->menuView()));
    }
}

// A tap on EPISODES shows the first season from its "SEASON 1" header, whole under the tab bar
// with the list's top inset of 8 above it; and the tab's first episode right under the header.
TEST_F(ShowControllerTabletTest, TheEpisodesTabOpensOnTheFirstSeasonsHeaderUnderTheTabBar)
{
    // More seasons than the list can show at once, so that the list could scroll past the header.
    json show = lanternBay();
    // Each added season is a copy of the first with another number, so it brings the same episodes
    // and makes the list longer.
    for (int season = 2; season <= 4; ++season)
        show["seasons"].push_back(show["seasons"][0]), show["seasons"].back()["num"] = season;
    // Must be in place before the page opens and asks for the show. The reply is the same JSON as
    // the selection, so the update does not change the number of seasons.
    server.reply("GET", "/api/shows/lantern-bay", qmtest::TestHttpReply::json(show));
    auto page = open(std::make_shared<QMShow>(show));
    // Opening returns before the server's answer is in. The tap has to wait for it, as an update
    // arriving later could move the rows being measured.
    ASSERT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
    contentView->layoutIfNeeded();
    ASSERT_TRUE(driver.tapViewWithText("EPISODES")) << driver.lastError();
    // Gives whatever the tap started time to finish, so that the positions below are final ones.
    loop.runFor(1.0);
    contentView->layoutIfNeeded();
    ASSERT_EQ(page->currentSelectedTabIndex(), CRVNShowTab::List);

    const auto& table = page->tableView();
    // A precondition, not the result: the list must have more than one header's height, 69, left
    // to scroll. With a shorter list the header would stay in view whatever the tap did.
    ASSERT_GT(table->contentSize().height, table->bounds().height() + 69);
    // The table gives the header's place in its own scrolling coordinates. Converting to the
    // content view takes the scroll offset into account, so the result is where the header stands
    // on the screen: 68 under a tab bar of 60.
    const gfx::Rect seasonHeader = contentView->convertRectFromView(table->rectForHeaderInSection(0), table.get());
    EXPECT_DOUBLE_EQ(seasonHeader.origin.y, page->tabView()->frame().maxY() + 8);
    EXPECT_DOUBLE_EQ(seasonHeader.size.height, 69);
    const gfx::Rect firstEpisode = contentView->convertRectFromView(table->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)), table.get());
    EXPECT_DOUBLE_EQ(firstEpisode.origin.y, seasonHeader.maxY());
    EXPECT_TRUE(driver.findViewWithText("SEASON 1"));
}

TEST_F(ShowControllerTabletTest, TheTabBarCollapsesOverHalfASecondAndTheListMovesUp)
{
    auto page = openShow();
    page->hideTabView();
    // The constraint, the alpha and the list's frame hold their end values as soon as hideTabView
    // returns. Only the hidden flag, checked further down, waits for the animation.
    EXPECT_DOUBLE_EQ(page->tabViewHeightConstraint()->constant(), 0);
    EXPECT_EQ(page->tabView()->alpha(), 0);
    EXPECT_DOUBLE_EQ(page->tableView()->frame().origin.y, 0);
    // The two waits sample either side of the half second: at 0.45 the bar must not be hidden yet,
    // at 0.55 it must be.
    loop.runFor(0.45);
    EXPECT_FALSE(page->tabView()->isHidden());
    loop.runFor(0.1);
    EXPECT_TRUE(page->tabView()->isHidden());
}

TEST_F(ShowControllerTabletTest, TheLoadedPageGivesTheBrushBarItsTuneInText)
{
    auto page = openShow();
    EXPECT_EQ(page->brushBarView()->tuneInLabel()->text(), "THURSDAYS 9/8C");
    page->setBrushBarTuneInText("Fridays 10/9c");
    // The label shows capitals whatever the case of the text it is given, which is why the
    // expected text differs from the argument.
    EXPECT_EQ(page->brushBarView()->tuneInLabel()->text(), "FRIDAYS 10/9C");
}

TEST_F(ShowControllerTabletTest, TheBurgerButtonOpensTheMenuAndItsHomeButtonLeavesThePage)
{
    auto page = openShow();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("show-menu-button")) << driver.lastError();
    // Lets the menu finish sliding in; its resting place when open is x = 0.
    loop.runFor(0.5);
    EXPECT_TRUE(menu->isMenuOn());
    EXPECT_DOUBLE_EQ(menu->menuView()->frame().origin.x, 0);
    // Searches the log instead of comparing it whole, because it still holds the lines written
    // while the page was opened.
    EXPECT_NE(std::find(log.begin(), log.end(), "host didOpenMenu"), log.end());
    log.clear();
    // Calls the header's handler directly instead of tapping. The menu passes it on as its left
    // button, which the page turns into shouldGoBack for its host.
    menu->menuHeaderViewLeftButtonWasPressed();
    loop.runFor(0.5);
    EXPECT_NE(std::find(log.begin(), log.end(), "host shouldGoBack"), log.end());
}

TEST_F(ShowControllerTabletTest, EachMenuChoiceReachesTheHostOnlyWhenItAnswers)
{
    auto page = openShow();
    auto content = std::make_shared<QMShow>(json { { "name", "Copper" } });
    using Op = CRVNMenuControllerDelegate::Operation;
    struct Case {
        Op operation;
        std::function<void(CRVNMenuControllerDelegate&)> send;
        const char* heard;
    };
    // Pairs each menu operation with the line the host must record. Some names change on the way:
    // the left button becomes shouldGoBack, live TV becomes didClickOnTvLive, and a selected menu
    // item becomes didSelectContent.
    const Case cases[] {
        { Op::didClickOnLeftButton, [](auto& d) { d.didClickOnLeftButton(); }, "host shouldGoBack" },
        { Op::didOpenMenu, [](auto& d) { d.didOpenMenu(); }, "host didOpenMenu" },
        { Op::didCloseMenu, [](auto& d) { d.didCloseMenu(); }, "host didCloseMenu" },
        { Op::didClickOnSchedule, [](auto& d) { d.didClickOnSchedule(); }, "host didClickOnSchedule" },
        { Op::didClickOnSettings, [](auto& d) { d.didClickOnSettings(); }, "host didClickOnSettings" },
        { Op::didClickOnLiveTvButton, [](auto& d) { d.didClickOnLiveTvButton(); }, "host didClickOnTvLive" },
        { Op::didClickOnSearch, [](auto& d) { d.didClickOnSearch(); }, "host didClickOnSearch" },
        { Op::didSelectMenuItemWithContent, [content](auto& d) { d.didSelectMenuItemWithContent(content); }, "host didSelectContent Copper" },
        { Op::didClickOnSignOutFromSSO, [](auto& d) { d.didClickOnSignOutFromSSO(); }, "host didLogOutFromSSO" },
        { Op::didClickOnProviderWatermarkWithProviderId, [](auto& d) { d.didClickOnProviderWatermarkWithProviderId("Harbourline"); },
            "host didClickOnProviderWatermark Harbourline" },
        { Op::didClickOnResumeWatching, [](auto& d) { d.didClickOnResumeWatching(); }, "host didClickOnResumeWatching" },
    };
    // The calls go through the menu's own delegate interface, the way the menu makes them.
    auto& asMenuDelegate = static_cast<CRVNMenuControllerDelegate&>(*page);
    for (bool answering : { true, false }) {
        host->answering = answering;
        for (const auto& test : cases) {
            SCOPED_TRACE(test.heard);
            // Holds in both rounds: the page tells the menu it answers even when the host does
            // not. The host is asked later, when the choice is relayed.
            EXPECT_TRUE(asMenuDelegate.answers(test.operation));
            log.clear();
            test.send(asMenuDelegate);
            // The whole log is compared, so a choice relayed twice, or to a second operation as
            // well, fails too.
            EXPECT_EQ(log, answering ? Log { test.heard } : Log {});
        }
    }
    // The menu's other notices are not answered, so it skips them.
    for (auto skipped : { Op::didTapOnMenuWhileClosed, Op::menuTransitionOpenDidComplete, Op::menuTransitionCloseDidComplete,
             Op::menuTransitionOpenDidStart, Op::menuTransitionWithProgress, Op::didClickOnCloseButton, Op::addViewController })
        EXPECT_FALSE(asMenuDelegate.answers(skipped));
}

TEST_F(ShowControllerTabletTest, TheStatusCheckDrivesTheMenuFooter)
{
    auto distributor = std::make_shared<CRVNDistributorsDistributorItem>();
    distributor->set_id("Harbourline");
    signIn.distributor = distributor;
    auto page = openShow();

    log.clear();
    page->verifyIfUserIsAuthenticated();
    // The order matters: the menu is told that a check has begun before the service is asked, so
    // an answer given at once could not be overtaken by the waiting state.
    EXPECT_EQ(log, (Log { "menu beganAuthentication", "auth getAuthenticationStatus" }));
    signIn.statusCallbacks.at(0)(CRVNAuthStatus::Authenticated);
    // The provider's id comes first, then its display name. The id goes to the watermark together
    // with the item from cableProviderDistributor, whose own id is the second "Harbourline" in the
    // log.
    signIn.providerCallbacks.at(0)(std::string("Harbourline"), std::string("Harbourline TV"));
    EXPECT_EQ(log, (Log { "menu beganAuthentication", "auth getAuthenticationStatus", "menu signedIn YES", "auth getSelectedProvider",
                       "menu watermark 'Harbourline' Harbourline" }));
    // The page's own state waits for the service's signed-in notification.
    EXPECT_FALSE(page->isUserAuthenticated());

    // Any other status marks the page not signed in: the base's update, then the menu and its watermark.
    log.clear();
    page->verifyIfUserIsAuthenticated();
    signIn.statusCallbacks.at(1)(CRVNAuthStatus::LoggedOut);
    // The provider is asked for here as well, but no watermark line follows because the test has
    // not answered that request yet.
    EXPECT_EQ(log, (Log { "menu beganAuthentication", "auth getAuthenticationStatus", "menu signedIn NO", "auth getSelectedProvider" }));
    EXPECT_FALSE(page->isUserAuthenticated());

    // The selected provider's answer reaches no page that has gone.
    std::weak_ptr<CRVNShowControllerTablet> weak = page;
    // Drops the saved status callbacks so that nothing they hold can keep the page alive. The
    // provider callbacks stay, so the page expiring also shows that the pending one does not own
    // it.
    signIn.statusCallbacks.clear();
    page.reset();
    log.clear();
    signIn.providerCallbacks.at(1)(std::nullopt, std::nullopt);
    EXPECT_TRUE(weak.expired());
    // The fixture still holds the menu, so a watermark sent to it would be recorded; an empty log
    // shows that the late answer was dropped.
    EXPECT_EQ(log, Log {});
}

TEST_F(ShowControllerTabletTest, TheAttemptSourceSaysWhereTheSignInStarted)
{
    auto page = openShow();
    log.clear();
    page->didClickOnSignIn();
    // The source is set before the request goes out, so the service already knows it when sign-in
    // starts. It follows the menu: "show landing" while closed, "settings" while open.
    EXPECT_EQ(log, (Log { "auth attemptSource show landing", "auth authenticateUsingBlock" }));
    EXPECT_TRUE(page->userIsAuthenticating());

    page->toggleMenu();
    loop.runFor(0.5);
    ASSERT_TRUE(menu->isMenuOn());
    log.clear();
    page->didClickOnSignIn();
    // The first sign-in was never answered, yet a second request is sent: a sign-in under way does
    // not block a new one.
    EXPECT_EQ(log, (Log { "auth attemptSource settings", "auth authenticateUsingBlock" }));
}

TEST_F(ShowControllerTabletTest, WhatEachSignInStatusDoes)
{
    struct Case {
        CRVNAuthStatus status;
        std::optional<json> info;
        Log heard;
        bool stillAuthenticating;
    };
    // The first two statuses need something more from the user, so the page still counts as
    // signing in; the last two end the attempt. The bare 7 among the providers is not an object:
    // the page leaves it out and passes the other two on, including the one without a displayName.
    const Case cases[] {
        { CRVNAuthStatus::NavigateToURLNeeded, json { { "url", "http://127.0.0.1:9/sign-in" } }, { "host navigateToURL http://127.0.0.1:9/sign-in" }, true },
        { CRVNAuthStatus::DisplayProvidersNeeded,
            json { { "providers", json::array({ { { "identifier", "Harbourline" } }, 7, { { "identifier", "Brightwave" }, { "displayName", "Brightwave" } } }) } },
            { "host displayProviders Harbourline Brightwave" }, true },
        { CRVNAuthStatus::AuthenticationFailed, std::nullopt, { "menu signedIn NO" }, false },
        { CRVNAuthStatus::Authenticated, std::nullopt, { "menu signedIn YES", "auth getSelectedProvider" }, false },
    };
    auto page = openShow();
    for (const auto& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.status));
        // Starts a new attempt for each case, since an earlier one may have ended. Its own log
        // lines are cleared next, and back() below picks the callback of this attempt.
        page->didClickOnSignIn();
        log.clear();
        signIn.authCallbacks.back()(test.status, test.info);
        EXPECT_EQ(log, test.heard);
        EXPECT_EQ(page->userIsAuthenticating(), test.stillAuthenticating);
    }
}

TEST_F(ShowControllerTabletTest, WhileSigningInNotSignedInIsIgnored)
{
    auto page = openShow();
    page->didClickOnSignIn();
    log.clear();
    page->userIsNotAuthenticated();
    page->verifyIfUserIsAuthenticated();
    signIn.statusCallbacks.at(0)(CRVNAuthStatus::LoggedOut);
    // Neither the direct call nor the LoggedOut answer adds "menu signedIn NO", so a late status
    // check cannot undo the sign-in in progress.
    EXPECT_EQ(log, (Log { "menu beganAuthentication", "auth getAuthenticationStatus" }));
    EXPECT_TRUE(page->userIsAuthenticating());
}

TEST_F(ShowControllerTabletTest, SignOutTellsTheMenuThenTheHostThenTheService)
{
    auto page = openShow();
    log.clear();
    static_cast<CRVNMenuControllerDelegate&>(*page).didClickOnSignOut();
    // The empty id and the missing item clear the watermark. The service comes last, after the
    // menu and the host have been told.
    EXPECT_EQ(log, (Log { "menu signedIn NO", "menu watermark '' no item", "host didLogOut", "auth setLogout" }));
}

TEST_F(ShowControllerTabletTest, AnswersFromAnotherThreadChangeTheMenuOnTheMainQueue)
{
    auto page = openShow();
    page->verifyIfUserIsAuthenticated();
    // Both requests must be pending before the worker starts, as it takes their callbacks from the
    // recorder with at(0).
    page->didClickOnSignIn();
    loop.runUntilIdle(); // the main run loop has run on this thread: it is the main thread
    log.clear();
    std::thread worker([this] {
        signIn.statusCallbacks.at(0)(CRVNAuthStatus::Authenticated);
        signIn.authCallbacks.at(0)(CRVNAuthStatus::AuthenticationFailed, std::nullopt);
    });
    // Joined before the log is read, so the two threads do not touch the recorders at the same
    // time. The log is still empty because the answers are waiting on the main queue.
    worker.join();
    EXPECT_EQ(log, Log {});
    EXPECT_TRUE(page->userIsAuthenticating());
    loop.runUntilIdle();
    // The queue keeps the order in which the worker answered: the status check first, with its
    // provider request, then the failed sign-in, which also ends the attempt.
    EXPECT_EQ(log, (Log { "menu signedIn YES", "auth getSelectedProvider", "menu signedIn NO" }));
    EXPECT_FALSE(page->userIsAuthenticating());
    EXPECT_TRUE(menu->allOnMainThread);
}

} // namespace tablet_page
