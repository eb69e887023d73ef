#include "home/CRVNModalController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

// A panel of a fixed height that notes its dismissal.
class FixedPanel : public CRVNModalView {
public:
    static std::shared_ptr<FixedPanel> create(double height)
    {
        auto panel = std::make_shared<FixedPanel>();
        panel->m_height = height;
        panel->attachContainer();
        return panel;
    }
    double maxTabletModalWidthPercentage() const override { return 0.5; }
    void setupConstraints() override
    {
        auto frame = modalContainerView()->frame();
        frame.size.height = m_height;
        modalContainerView()->setFrame(frame);
    }
    void dismissalCompletedForPresentingObject(const std::shared_ptr<void>& presentingObject) override
    {
        ++dismissals;
        lastPresentingObject = presentingObject;
    }
    int dismissals = 0;
    std::shared_ptr<void> lastPresentingObject;

private:
    double m_height = 0;
};

class ModalControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ui::Application::sharedApplication().reset(); }
    void TearDown() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
    }
    // An overlay in a window of the device's size.
    std::shared_ptr<CRVNModalController> overlayOn(fnd::UserInterfaceIdiom idiom)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        const gfx::Rect screen = idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
        window = ui::Window::create(screen);
        content = ui::View::create(screen);
        window->addSubview(content);
        window->makeKeyAndVisible();
        return CRVNModalController::create(content);
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> content;
    ui::TestDriver driver;
    std::shared_ptr<int> presenter = std::make_shared<int>(7);
};

} // namespace

TEST_F(ModalControllerTest, ThePanelIsCentredWhenItClearsTheHeaderElseBelowIt)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        double height;
        double expectedY;
        double containerWidth;
    };
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Phone, 300, (667 - 300) / 2.0, 345 }, Case { fnd::UserInterfaceIdiom::Phone, 600, 66, 345 },
             Case { fnd::UserInterfaceIdiom::Pad, 400, 184, 497 } }) {
        auto overlay = overlayOn(c.idiom);
        auto panel = FixedPanel::create(c.height);
        overlay->presentModalWithScreenPosition({ 0, 0 }, panel, "Sign in to watch", presenter, false);
        const double width = content->bounds().width();
        EXPECT_EQ(panel->frame(), gfx::Rect(15, c.expectedY, width - 30, c.height)) << c.height;
        EXPECT_DOUBLE_EQ(panel->modalContainerView()->frame().width(), c.containerWidth);
        EXPECT_NEAR(overlay->backgroundView()->alpha(), 0.9, 1e-6);
        EXPECT_EQ(overlay->backgroundView()->backgroundColor(), gfx::Color::black());
        EXPECT_EQ(overlay->headerView()->frame(), gfx::Rect(0, 0, width, 66));
        EXPECT_EQ(overlay->titleLabel()->text(), "SIGN IN TO WATCH");
        EXPECT_GE(overlay->scrollView()->contentSize().height, c.expectedY + c.height);
    }
}

TEST_F(ModalControllerTest, AnAnimatedPresentationFadesTheBackgroundIn)
{
    auto overlay = overlayOn(fnd::UserInterfaceIdiom::Phone);
    overlay->presentModalWithScreenPosition({ 0, 0 }, FixedPanel::create(200), "x", presenter, true);
    EXPECT_NEAR(overlay->backgroundView()->alpha(), 0.9, 1e-6); // the model value at once
    loop.runFor(CRVNModalController::kAnimationDuration + 0.1);
    EXPECT_NEAR(overlay->backgroundView()->alpha(), 0.9, 1e-6);
    EXPECT_DOUBLE_EQ(overlay->scrollView()->alpha(), 1);
}

TEST_F(ModalControllerTest, CloseAndATapBesideThePanelOnPhonesDismissAndTellThePanel)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        bool tapBeside;
        int dismissals;
    };
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Phone, false, 1 }, Case { fnd::UserInterfaceIdiom::Phone, true, 1 }, Case { fnd::UserInterfaceIdiom::Pad, true, 0 } }) {
        auto overlay = overlayOn(c.idiom);
        auto panel = FixedPanel::create(200);
        overlay->presentModalWithScreenPosition({ 0, 0 }, panel, "x", presenter, false);
        ASSERT_TRUE(c.tapBeside ? driver.tapAtPoint({ 5, content->bounds().height() - 5 }) : driver.tapViewWithAccessibilityIdentifier("modalCloseButton")) << driver.lastError();
        // A tap inside the panel never dismisses it.
        EXPECT_EQ(panel->dismissals, c.dismissals);
        EXPECT_EQ(overlay->isPresenting(), c.dismissals == 0);
        if (c.dismissals) {
            EXPECT_EQ(panel->lastPresentingObject, presenter);
            EXPECT_FALSE(panel->superview());
            EXPECT_FALSE(overlay->backgroundView()->superview());
        }
    }
}

TEST_F(ModalControllerTest, APresentingObjectThatHasGoneIsNotKeptAlive)
{
    auto overlay = overlayOn(fnd::UserInterfaceIdiom::Phone);
    auto panel = FixedPanel::create(200);
    auto gone = std::make_shared<int>(1);
    overlay->presentModalWithScreenPosition({ 0, 0 }, panel, "x", gone, false);
    ASSERT_TRUE(driver.tapAtPoint({ 187, 333 })) << driver.lastError(); // inside the panel
    EXPECT_EQ(panel->dismissals, 0);
    gone.reset();
    overlay->dismissModalWithAnimation(true);
    loop.runFor(CRVNModalController::kAnimationDuration + 0.1);
    EXPECT_EQ(panel->dismissals, 1);
    EXPECT_FALSE(panel->lastPresentingObject);
}
