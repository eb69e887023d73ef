/*
 * Drives the shared Application from the system's side (launch, URLs, background, remote control)
 * and a navigation controller through pushes and pops, and compares the order of the callbacks
 * that follow. Recorders append one entry per callback to a vector, so a single comparison catches
 * wrong order, wrong arguments and missing or extra calls. Work that is put off, such as a URL
 * sent back to the application or the end of an animated push, happens when the test runs the
 * manual loop.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class RecordingDelegate : public ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(Application&, const nlohmann::json& options) override
    {
        // A launch without a URL is logged with a dash in its place.
        events.push_back("launched " + options.value(std::string(UIApplicationLaunchOptionsURLKey), std::string("-")));
        return true;
    }
    void applicationWillResignActive(Application&) override { events.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { events.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { events.push_back("foreground"); }
    void applicationDidBecomeActive(Application&) override { events.push_back("active"); }
    void applicationWillTerminate(Application&) override { events.push_back("terminate"); }
    bool applicationOpenURL(Application&, const std::string& url, const nlohmann::json&) override
    {
        events.push_back("open " + url);
        return true;
    }
    bool applicationContinueUserActivity(Application&, const UserActivity& activity) override
    {
        events.push_back("continue " + activity.webpageURL);
        return true;
    }
    void remoteControlReceivedWithEvent(RemoteControlEvent event) override
    {
        events.push_back("remote " + std::to_string(static_cast<int>(event)));
    }
    std::vector<std::string> events;
};

// Keeps the events it gets instead of passing them on as a plain ViewController does. It has to
// agree to be first responder for becomeFirstResponder to succeed.
class RemoteResponder : public ViewController {
public:
    bool canBecomeFirstResponder() const override { return true; }
    void remoteControlReceivedWithEvent(RemoteControlEvent event) override { received.push_back(event); }
    std::vector<RemoteControlEvent> received;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application is one shared object, so state from an earlier test is cleared before
        // the new delegate goes in.
        app.reset();
        delegate = std::make_shared<RecordingDelegate>();
        app.setDelegate(delegate);
    }
    fnd::testing::ManualRunLoop loop;
    Application& app = Application::sharedApplication();
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(ApplicationTest, LifecycleCallbacksComeInTheSystemsOrder)
{
    app.launch({ { std::string(UIApplicationLaunchOptionsURLKey), "rivozodorovud://live" } });
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
    // Leaving the active state resigns first, so this one call gives "resign" and "background";
    // the way back gives "foreground" and "active".
    app.enterBackground();
    app.becomeActive();
    app.resignActive();
    app.resignActive(); // already inactive: nothing
    app.terminate();
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "launched rivozodorovud://live", "active", "resign", "background",
                                    "foreground", "active", "resign", "terminate" }));
}

TEST_F(ApplicationTest, URLsComeInThroughTheDelegateAndGoOutAsRecords)
{
    EXPECT_TRUE(app.openURLFromSystem("rivozodorovud://show/12"));
    EXPECT_TRUE(app.continueUserActivity({ std::string(NSUserActivityTypeBrowsingWeb), "https://example.com/x", {} }));
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "open rivozodorovud://show/12", "continue https://example.com/x" }));

    std::optional<bool> opened;
    app.openURL("https://example.com/help", {}, [&](bool ok) { opened = ok; });
    EXPECT_EQ(opened, true);
    // Nothing takes this scheme: the completion gets false and the URL is not added to openedURLs,
    // unlike the https one.
    app.openURL("otherapp://x", {}, [&](bool ok) { opened = ok; });
    EXPECT_EQ(opened, false);
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string> { "https://example.com/help" }));

    // The application's own scheme (Info.plist) comes back to it, after the call.
    delegate->events.clear();
    // The scheme is matched without regard to case, and the URL arrives as it was written. The
    // completion gets true within the call, while the delegate hears of the URL on a later turn of
    // the loop.
    app.openURL("RIVOZODOROVUD://live", {}, [&](bool ok) { opened = ok; });
    EXPECT_EQ(opened, true);
    EXPECT_TRUE(delegate->events.empty());
    loop.runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "open RIVOZODOROVUD://live" }));
}

TEST_F(ApplicationTest, RemoteControlEventsReachTheFirstResponderOnlyWhileReceiving)
{
    auto window = Window::create();
    auto screen = std::make_shared<RemoteResponder>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();

    // Dropped, since beginReceivingRemoteControlEvents has not been called yet.
    app.sendRemoteControlEvent(RemoteControlEvent::Pause);
    EXPECT_TRUE(screen->received.empty());
    app.beginReceivingRemoteControlEvents();
    app.sendRemoteControlEvent(RemoteControlEvent::Pause); // no first responder: the visible controller
    ASSERT_TRUE(screen->becomeFirstResponder());
    app.sendRemoteControlEvent(RemoteControlEvent::Play);
    EXPECT_EQ(screen->received, (std::vector<RemoteControlEvent> { RemoteControlEvent::Pause, RemoteControlEvent::Play }));
    screen->resignFirstResponder();

    window->setRootViewController(std::make_shared<ViewController>()); // a controller that passes events on
    app.sendRemoteControlEvent(RemoteControlEvent::TogglePlayPause);
    // An event no controller keeps ends up at the delegate, whose log shows the enum's number, 103
    // for TogglePlayPause.
    EXPECT_EQ(delegate->events.back(), "remote 103");
}

TEST_F(ApplicationTest, NavigationPushAndPopRunAppearanceAndTheBackButton)
{
    std::vector<std::string> events;
    // Each screen holds a reference to the same log, so the order between two screens shows; the
    // log has to outlive them.
    class Screen : public ViewController {
    public:
        Screen(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
        void viewWillAppear(bool) override { m_log.push_back(m_name + ".willAppear"); }
        void viewDidAppear(bool) override { m_log.push_back(m_name + ".didAppear"); }
        void viewWillDisappear(bool) override { m_log.push_back(m_name + ".willDisappear"); }
        void viewDidDisappear(bool) override { m_log.push_back(m_name + ".didDisappear"); }

    private:
        std::string m_name;
        std::vector<std::string>& m_log;
    };
    auto first = std::make_shared<Screen>("first", events);
    first->setTitle("Shows");
    auto navigation = NavigationController::create(first);
    auto window = Window::create();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(events, (std::vector<std::string> { "first.willAppear", "first.didAppear" }));
    events.clear();

    auto second = std::make_shared<Screen>("second", events);
    // An animated push sends both "will" callbacks within the call and both "did" callbacks once
    // the transition is over, here within 0.3 s.
    navigation->pushViewController(second, true);
    EXPECT_EQ(navigation->topViewController(), second);
    EXPECT_EQ(events, (std::vector<std::string> { "first.willDisappear", "second.willAppear" }));
    loop.runFor(0.3);
    EXPECT_EQ(events, (std::vector<std::string> { "first.willDisappear", "second.willAppear", "first.didDisappear", "second.didAppear" }));
    EXPECT_EQ(second->navigationController(), navigation);
    // Once fully covered, the first screen's view has left the window.
    EXPECT_EQ(first->view()->window(), nullptr);
    auto& buttons = navigation->navigationBar()->buttons();
    ASSERT_EQ(buttons.size(), 1u);
    // The back button bears the title of the screen below, not of the one shown.
    EXPECT_EQ(buttons.front()->currentTitle(), "Shows");
    // The bar's own button takes its height; an item's custom view keeps its own, centred.
    auto bar = navigation->navigationBar();
    bar->layoutIfNeeded();
    EXPECT_EQ(buttons.front()->frame().y(), 0);
    EXPECT_EQ(buttons.front()->frame().height(), bar->bounds().height());
    auto third = std::make_shared<Screen>("third", events);
    auto custom = View::create({ 0, 0, 52, 22 });
    third->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(custom));
    navigation->pushViewController(third, false);
    bar->layoutIfNeeded();
    EXPECT_EQ(custom->frame().height(), 22);
    // In a bar of 44 points, for example, y would be (44 - 22) / 2 = 11.
    EXPECT_EQ(custom->frame().y(), (bar->bounds().height() - 22) / 2);
    // Takes the third screen off again, which leaves first and second on the stack, and the log is
    // emptied of its callbacks.
    navigation->popViewControllerAnimated(false);
    events.clear();

    // Without animation the four callbacks come within the call, both "will" ones before both
    // "did" ones. The result lists the screens taken off, here just the second.
    auto popped = navigation->popToRootViewControllerAnimated(false);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>> { second }));
    EXPECT_EQ(events, (std::vector<std::string> { "second.willDisappear", "first.willAppear", "second.didDisappear", "first.didAppear" }));
    EXPECT_EQ(second->parentViewController(), nullptr);
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr); // the root stays
}

} // namespace
