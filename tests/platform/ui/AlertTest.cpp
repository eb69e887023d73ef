/*
 * Exercises two kinds of alert on a phone-sized window: the controller whose actions carry
 * handlers, and the view that reports to a delegate. The tests append each callback to a list and
 * compare the whole list, so order counts as much as content. Callbacks due only after an alert
 * has left need the run loop to be turned, and several checks are therefore made both before and
 * after a turn.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class AlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object is shared between tests, so it is reset before this test's window
        // is made and becomes key.
        Application::sharedApplication().reset();
        window = Window::create({ 0, 0, 375, 667 });
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    TestDriver driver;
};

// All three callbacks write to one list, which makes their order relative to each other visible.
class RecordingAlertDelegate : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView&, long index) override { events.push_back("clicked " + std::to_string(index)); }
    void alertViewWillDismissWithButtonIndex(AlertView&, long index) override { events.push_back("will dismiss " + std::to_string(index)); }
    void alertViewDidDismissWithButtonIndex(AlertView&, long index) override { events.push_back("did dismiss " + std::to_string(index)); }
    std::vector<std::string> events;
};

TEST_F(AlertTest, ActionStyleAlertRunsTheChosenHandlerAfterItIsDismissed)
{
    std::vector<std::string> events;
    auto alert = AlertController::alertControllerWithTitle("Unable to connect", "Please check your connection.", AlertControllerStyle::Alert);
    // The handler notes whether the alert is still presented; to_string turns the comparison into
    // 0 or 1, so "presented: 0" means it had already gone.
    alert->addAction(AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel, [&](AlertAction&) {
        events.push_back("cancel; presented: " + std::to_string(root->presentedViewController() != nullptr));
    }));
    alert->addAction(AlertAction::actionWithTitle("Retry", AlertActionStyle::Default, [&](AlertAction&) { events.push_back("retry"); }));
    alert->addAction(AlertAction::actionWithTitle("Second cancel", AlertActionStyle::Cancel)); // refused
    // Three actions were added but two are kept, as an alert takes a single Cancel action.
    EXPECT_EQ(alert->actions().size(), 2u);

    root->presentViewController(alert, true);
    loop.runFor(0.3);
    EXPECT_EQ(TestDriver::visibleViewController(), alert);
    EXPECT_EQ(root->view()->window(), window.get()); // the screen stays visible beneath
    EXPECT_TRUE(TestDriver::findViewWithText("Please check your connection."));

    ASSERT_TRUE(driver.chooseAlertButton("Cancel"));
    // Choosing a button only begins the dismissal. The handler waits until that has finished,
    // which happens within the next 0.3 s.
    EXPECT_TRUE(events.empty());
    loop.runFor(0.3);
    EXPECT_EQ(events, (std::vector<std::string> { "cancel; presented: 0" }));
    // No alert is left to choose from, so the driver reports failure, and "Retry" never runs.
    EXPECT_FALSE(driver.chooseAlertButton("Retry"));
}

TEST_F(AlertTest, DelegateStyleAlertReportsTheClickThenTheDismissal)
{
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    auto alert = AlertView::create("Unable to connect", "Please check your connection and restart the application.", delegate, "OK", { "Retry" });
    EXPECT_EQ(alert->numberOfButtons(), 2);
    // The cancel button takes index 0 and the others follow from 1. With two buttons, index 2 is
    // past the end and gives no title.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Retry");
    EXPECT_EQ(alert->buttonTitleAtIndex(2), std::nullopt);

    alert->show();
    alert.reset(); // a shown alert keeps itself
    loop.runFor(0.3);
    ASSERT_TRUE(AlertView::visibleAlertView());
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    // The click and the coming dismissal are reported while the button is being chosen; the third
    // callback follows only when the alert has left.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "clicked 1", "will dismiss 1" }));
    loop.runFor(0.3);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "clicked 1", "will dismiss 1", "did dismiss 1" }));
    EXPECT_EQ(AlertView::visibleAlertView(), nullptr);
}

TEST_F(AlertTest, DismissingFromCodeSkipsTheClickAndQueuedAlertsFollowEachOther)
{
    auto first = std::make_shared<RecordingAlertDelegate>();
    auto second = std::make_shared<RecordingAlertDelegate>();
    auto a = AlertView::create("First", "", first, "OK");
    auto b = AlertView::create("Second", "", second, "OK");
    a->show();
    // Both alerts are shown in the same turn, yet only one may be visible; the second waits until
    // the first has been dismissed.
    b->show();
    loop.runFor(0.3);
    EXPECT_EQ(AlertView::visibleAlertView(), a);
    EXPECT_FALSE(b->isVisible());

    // The index is passed on to the delegate, but no click is reported because nobody pressed a
    // button.
    a->dismissWithClickedButtonIndex(0, true);
    loop.runFor(0.3);
    EXPECT_EQ(first->events, (std::vector<std::string> { "will dismiss 0", "did dismiss 0" }));
    EXPECT_EQ(AlertView::visibleAlertView(), b);
    // The second alert has only just taken over; this gives it time to appear before its button is
    // pressed.
    loop.runFor(0.3);
    EXPECT_TRUE(TestDriver::findViewWithText("Second"));
    ASSERT_TRUE(driver.chooseAlertButton("OK"));
    loop.runFor(0.3);
    EXPECT_EQ(second->events, (std::vector<std::string> { "clicked 0", "will dismiss 0", "did dismiss 0" }));
    // Once the queue is empty, the window that held the alerts is gone too.
    EXPECT_EQ(AlertView::alertWindow(), nullptr);
}

} // namespace
