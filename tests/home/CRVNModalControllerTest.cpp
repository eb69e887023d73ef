/*
 * Presents small test pages in the modal overlay and checks placement, motion, title, closing and
 * the order of notifications. The fixture sets the device idiom, builds a window of that device's
 * size and creates the overlay over a content view; a test then presents a page, moves time
 * forward on the manual loop and reads constraints and frames. The owner copies its events into
 * the current page's list, so calls to the page and to the owner can be checked as one sequence.
 * An animated close takes the overlay's views away, while an unanimated one leaves them in place.
 */
#include "home/CRVNModalController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "tests/support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Attribute = ui::LayoutAttribute;

// A page of a fixed height (its container's content says so), optionally with a footer of a
// fixed height; it notes its dismissals.
class FixedPage : public CRVNModalView {
public:
    // A footer height of 0 means the page has no footer at all, not an empty one. The container is
    // attached before anything is added to it, since the label and the background both need it.
    static std::shared_ptr<FixedPage> create(double height, double footerHeight = 0)
    {
        auto page = std::make_shared<FixedPage>();
        page->m_height = height;
        page->m_footerHeight = footerHeight;
        page->attachContainer();
        page->modalContainerView()->setBackgroundColor(gfx::Color::whiteColor());
        page->m_label = ui::Label::create();
        page->m_label->setText("A test page");
        // Leaves the label's position entirely to the constraints added in setupConstraints.
        page->m_label->setTranslatesAutoresizingMaskIntoConstraints(false);
        page->modalContainerView()->addSubview(page->m_label);
        if (footerHeight > 0) {
            auto footer = ui::View::create();
            footer->setBackgroundColor(gfx::Color::rgb255(9, 183, 194));
            page->setModalFooter(footer);
        }
        return page;
    }
    // Halves the container on a tablet: a page 1024 - 30 = 994 wide gets a container of 497. On a
    // phone the container keeps the page's full width, as the placement test checks.
    double maxTabletModalWidthPercentage() const override { return 0.5; }
    void setupConstraints() override
    {
        const auto& container = modalContainerView();
        // With no second item, the constant alone is the height. The rule is kept in a member so
        // that grow() can change it later.
        m_heightRule = ui::LayoutConstraint::constraintWithItem(container, Attribute::Height, ui::LayoutRelation::Equal, nullptr, Attribute::NotAnAttribute, 1, m_height);
        container->addConstraint(m_heightRule);
        container->addConstraint(ui::LayoutConstraint::constraintWithItem(m_label, Attribute::CenterX, ui::LayoutRelation::Equal, container, Attribute::CenterX, 1, 0));
        container->addConstraint(ui::LayoutConstraint::constraintWithItem(m_label, Attribute::Top, ui::LayoutRelation::Equal, container, Attribute::Top, 1, 20));
    }
    // Needs a footer to be set, because it uses the footer without checking for one.
    void setupModalFooterConstraint() override
    {
        const auto& footer = modalFooter();
        footer->addConstraint(ui::LayoutConstraint::constraintWithItem(footer, Attribute::Height, ui::LayoutRelation::Equal, nullptr, Attribute::NotAnAttribute, 1, m_footerHeight));
    }
    // Keeps the object as well as the event, so a test can tell that the presenter handed to the
    // overlay comes back unchanged.
    void dismissalCompletedForPresentingObject(const std::shared_ptr<void>& presentingObject) override
    {
        events.push_back("dismissed");
        lastPresentingObject = presentingObject;
    }
    // Content that arrives late changes the page's height; the page asks to be placed again.
    void grow(double height)
    {
        // Works only once setupConstraints has created the rule. The existing constraint is
        // changed, not joined by a second one that would conflict with it.
        m_heightRule->setConstant(height);
        setNeedsModalPlacement();
    }
    std::vector<std::string> events;
    std::shared_ptr<void> lastPresentingObject;

private:
    std::shared_ptr<ui::LayoutConstraint> m_heightRule;
    double m_height = 0;
    double m_footerHeight = 0;
    std::shared_ptr<ui::Label> m_label;
};

// The owner: notes what the overlay tells it, in the page's event list when given one.
class RecordingOwner : public CRVNModalControllerDelegate {
public:
    void modalWillOpen() override { note("will open"); }
    void modalDidClose() override { note("did close"); }
    void modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController) override
    {
        note("open " + viewController->className());
    }
    // The owner's own list runs on across presentations, while each page's list holds only what
    // happened while that page was the current one.
    void note(const std::string& event)
    {
        events.push_back(event);
        if (page)
            page->events.push_back(event);
    }
    std::vector<std::string> events;
    std::shared_ptr<FixedPage> page;
};

// Holds the window, content view and owner for as long as the test runs. The overlay is returned
// to the test instead, so a test can release it at a moment of its choosing.
class ModalControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ui::Application::sharedApplication().reset(); }
    // The device and the application are shared by the whole process. Without this reset, a test
    // that ends as a tablet would pass that idiom on to the next one.
    void TearDown() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
    }
    // The header takes 66 points, which leaves a room of 667 - 66 = 601 on the phone and 768 - 66
    // = 702 on the tablet. The placement tests build their page heights from these.
    static gfx::Rect screenOf(fnd::UserInterfaceIdiom idiom)
    {
        return idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
    }
    // An overlay over a screen's content view in a window of the device's size.
    std::shared_ptr<CRVNModalController> overlayOn(fnd::UserInterfaceIdiom idiom)
    {
        // The idiom is set before the overlay is created, so the overlay never sees the device of
        // the previous case.
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        const auto screen = screenOf(idiom);
        window = ui::Window::create(screen);
        window->setBackgroundColor(gfx::Color::rgb255(40, 90, 160));
        content = ui::View::create(screen);
        window->addSubview(content);
        window->makeKeyAndVisible();
        auto overlay = CRVNModalController::create(content);
        overlay->setDelegate(owner);
        return overlay;
    }
    void present(CRVNModalController& overlay, const std::shared_ptr<FixedPage>& page, bool animated,
        std::optional<std::string> title = "Photos", gfx::Point at = { 0, 0 })
    {
        // Comes before the presentation so that "will open" already lands in the new page's list.
        owner->page = page;
        overlay.presentModalWithScreenPosition(at, page, title, presenter, animated);
        window->layoutIfNeeded();
    }
    // Runs until the opening spring has settled.
    void settle(CRVNModalController& overlay)
    {
        // A failed assertion here leaves only this helper; the calling test carries on, with the
        // failure recorded.
        ASSERT_TRUE(loop.runUntil([&] { return !overlay.isTransitioning(); }, std::chrono::seconds(5)));
        // The transition flag can clear before every animation has come to rest, so a little more
        // time passes before frames are read.
        loop.runFor(0.3);
        window->layoutIfNeeded();
    }
    // Reads the horizontal scale, which is enough for a view that is scaled evenly and not
    // rotated.
    static double scaleOf(const ui::View& view) { return view.transform().a; }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> content;
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
    ui::TestDriver driver;
    // Only the pointer's identity matters; the number is not read.
    std::shared_ptr<int> presenter = std::make_shared<int>(7);
};

} // namespace

TEST_F(ModalControllerTest, AnAnimatedPageGrowsOutOfItsPointAndShrinksBackIntoIt)
{
    auto overlay = overlayOn(fnd::UserInterfaceIdiom::Phone);
    auto page = FixedPage::create(300);
    present(*overlay, page, true, "Photos", { 60, 600 });
    auto scroll = overlay->scrollView();
    EXPECT_EQ(owner->events, std::vector<std::string> { "will open" });
    EXPECT_TRUE(overlay->isTransitioning());
    EXPECT_DOUBLE_EQ(scaleOf(*scroll), 0.4);
    // The constants are offsets from the screen's centre (187.5, 333.5): 600 - 333.5 = 266.5 down
    // and 60 - 187.5 = -127.5 across.
    EXPECT_DOUBLE_EQ(overlay->scrollViewTopConstraint()->constant(), 600 - 333.5);
    EXPECT_DOUBLE_EQ(overlay->scrollViewLeftConstraint()->constant(), 60 - 187.5);
    // The header starts one full height above the screen.
    EXPECT_DOUBLE_EQ(overlay->modalHeaderTopConstraint()->constant(), -66);
    EXPECT_DOUBLE_EQ(page->alpha(), 0.5);
    // Centred on the point: the scroll view's centre is there.
    EXPECT_EQ(scroll->center(), (gfx::Point { 60, 600 }));

    loop.runFor(0.1);
    // The constraints and the page's alpha have reached their end values by now, although the
    // overlay still counts as in transition because its spring is running.
    EXPECT_DOUBLE_EQ(overlay->modalHeaderTopConstraint()->constant(), 0);
    EXPECT_DOUBLE_EQ(overlay->scrollViewTopConstraint()->constant(), 0);
    EXPECT_DOUBLE_EQ(overlay->scrollViewLeftConstraint()->constant(), 0);
    EXPECT_DOUBLE_EQ(page->alpha(), 1);
    EXPECT_LT(overlay->backgroundView()->alpha(), 0.9);
    // A close while the spring runs is ignored.
    ASSERT_TRUE(overlay->isTransitioning());
    // Both ways of closing are tried, the direct call and the button. The tap itself succeeds;
    // only its effect is held back.
    overlay->dismissModal();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("modal-close")) << driver.lastError();
    EXPECT_FALSE(overlay->isClosing());
    loop.runFor(0.05);
    EXPECT_NEAR(overlay->backgroundView()->alpha(), 0.9, 1e-6);
    settle(*overlay);
    EXPECT_NEAR(scaleOf(*scroll), 1, 1e-9);
    EXPECT_EQ(scroll->frame(), content->bounds());
    // Neither of the two ignored closes may have left an event behind.
    EXPECT_EQ(page->events, std::vector<std::string> { "will open" });

    // The reverse, then the clean-up.
    overlay->dismissModal();
    // The closing state is set at once, before any time passes.
    EXPECT_TRUE(overlay->isClosing());
    loop.runFor(0.1);
    EXPECT_DOUBLE_EQ(overlay->scrollViewTopConstraint()->constant(), 600 - 333.5);
    EXPECT_DOUBLE_EQ(overlay->scrollViewLeftConstraint()->constant(), 60 - 187.5);
    EXPECT_DOUBLE_EQ(overlay->modalHeaderTopConstraint()->constant(), -66);
    // The way out is not an exact mirror: the page fades to 0, though it came in from 0.5.
    EXPECT_DOUBLE_EQ(page->alpha(), 0);
    ASSERT_TRUE(loop.runUntil([&] { return !overlay->isPresenting(); }, std::chrono::seconds(5)));
    // The tolerance is wider than for the opening, which is read only after the spring has
    // settled.
    EXPECT_NEAR(scaleOf(*scroll), 0.4, 0.01);
    // The page hears of its dismissal before the owner hears that the overlay has closed.
    EXPECT_EQ(page->events, (std::vector<std::string> { "will open", "dismissed", "did close" }));
    EXPECT_EQ(page->lastPresentingObject, presenter);
    EXPECT_FALSE(page->superview());
    EXPECT_FALSE(scroll->superview());
    EXPECT_FALSE(overlay->modalHeaderView()->superview());
    EXPECT_FALSE(overlay->currentModal());
    // The background fades on its own and outlasts the other views, so it needs this extra time.
    loop.runFor(0.3);
    EXPECT_FALSE(overlay->backgroundView()->superview()); // removed once faded out
    // Nothing is left to close.
    overlay->dismissModal();
    EXPECT_EQ(owner->events, (std::vector<std::string> { "will open", "did close" }));
}

TEST_F(ModalControllerTest, APageTallerThanTheRoomBelowTheHeaderStartsBelowItAndScrollsElseIsCentredOnce)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        double heightBelowRoom; // the page's height minus (screen height - 66)
        bool scrolls;
    };
    // The first two cases sit on either side of the limit: on the phone a page of 602 scrolls,
    // while one of 601 fits exactly and is centred. The last is a tablet page of 702 - 300 = 402.
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Phone, 1, true }, Case { fnd::UserInterfaceIdiom::Phone, 0, false },
             Case { fnd::UserInterfaceIdiom::Pad, 1, true }, Case { fnd::UserInterfaceIdiom::Pad, -300, false } }) {
        auto overlay = overlayOn(c.idiom);
        const auto screen = screenOf(c.idiom);
        const double height = screen.height() - 66 + c.heightBelowRoom;
        SCOPED_TRACE(height);
        auto page = FixedPage::create(height);
        present(*overlay, page, false);
        const auto frame = page->frame();
        // Leaves 15 points on each side, as the next check of the middle confirms.
        EXPECT_EQ(frame.width(), screen.width() - 30);
        EXPECT_EQ(frame.midX(), screen.width() / 2);
        EXPECT_EQ(frame.height(), height);
        EXPECT_DOUBLE_EQ(page->modalContainerView()->frame().width(), c.idiom == fnd::UserInterfaceIdiom::Pad ? (screen.width() - 30) / 2 : screen.width() - 30);
        auto scroll = overlay->scrollView();
        if (c.scrolls) {
            EXPECT_EQ(frame.y(), 66);
            EXPECT_EQ(scroll->contentSize().height, 66 + height);
            // The content is 66 + 602 = 668 high in a view of 667, so one point is left to scroll.
            EXPECT_EQ(scroll->maximumContentOffset().y, c.heightBelowRoom);
        } else {
            EXPECT_EQ(frame.midY(), screen.height() / 2);
            // The edge constraints must be off for a centred page, or they would compete with the
            // centring.
            EXPECT_FALSE(overlay->currentModalTopConstraint()->isActive());
            EXPECT_FALSE(overlay->currentModalBottomConstraint()->isActive());
            EXPECT_EQ(scroll->maximumContentOffset().y, 0);
        }
        // A later layout does not place the page again.
        EXPECT_FALSE(page->firstLayoutSubview());
        const auto placed = page->frame();
        // Both the content and the page are marked, so the pass really lays them out again.
        content->setNeedsLayout();
        page->setNeedsLayout();
        window->layoutIfNeeded();
        EXPECT_EQ(page->frame(), placed);
    }
}

TEST_F(ModalControllerTest, ACentredPageThatGrowsTallerThanTheRoomMovesBelowTheHeaderAndStaysThere)
{
    for (const auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        auto overlay = overlayOn(idiom);
        const auto screen = screenOf(idiom);
        // The pass that reports the new height places the page; the pass it asks for moves it.
        auto layOut = [&] {
            // One pass is not enough after a change of height, so each step below goes through
            // this helper.
            window->layoutIfNeeded();
            window->layoutIfNeeded();
        };
        auto page = FixedPage::create(200);
        present(*overlay, page, false);
        EXPECT_EQ(page->frame().midY(), screen.height() / 2);

        // A height within the room keeps it centred.
        page->grow(300);
        layOut();
        EXPECT_EQ(page->frame().midY(), screen.height() / 2);

        // Taller than the room: under the header, the rest reached by scrolling.
        const double tall = screen.height() - 66 + 120;
        // On the phone this is 601 + 120 = 721, on the tablet 702 + 120 = 822. With the header's
        // 66 the content goes 120 past the screen in both cases.
        page->grow(tall);
        layOut();
        EXPECT_EQ(page->frame().y(), 66);
        EXPECT_EQ(page->frame().height(), tall);
        EXPECT_EQ(overlay->scrollView()->contentSize().height, 66 + tall);
        EXPECT_EQ(overlay->scrollView()->maximumContentOffset().y, 120);

        // Once under the header it stays there, so it cannot flip between the two placements.
        page->grow(200);
        layOut();
        EXPECT_EQ(page->frame().y(), 66);
        // 66 + 200 is well within either screen, so nothing is left to scroll even though the page
        // stays at the top.
        EXPECT_EQ(overlay->scrollView()->maximumContentOffset().y, 0);
        overlay->dismissModal();
    }
}

TEST_F(ModalControllerTest, TheTitleIsGalleryUntilOneIsGivenAndNothingKeepsTheLastOne)
{
    auto overlay = overlayOn(fnd::UserInterfaceIdiom::Phone);
    const auto& label = overlay->modalHeaderView()->titleView()->titleLabel();
    struct Step {
        std::optional<std::string> title;
        const char* shown;
    };
    // The steps share one overlay, and their order matters: the third gives no title and must show
    // the second step's, not "GALLERY" again. Titles are shown in capitals.
    for (const auto& step : { Step { std::nullopt, "GALLERY" }, Step { "Sign in to watch", "SIGN IN TO WATCH" }, Step { std::nullopt, "SIGN IN TO WATCH" } }) {
        present(*overlay, FixedPage::create(200), false, step.title);
        EXPECT_EQ(label->text(), step.shown);
        // The page was shown without animation, so the close is complete at once and the next step
        // can present straight away.
        overlay->dismissModal();
    }
    // The header: the title 21 from the top, centred, its underline as wide as its text; the close
    // button at the left, level with the title, with its image inset by 21.
    const auto& header = overlay->modalHeaderView();
    // The last close was unanimated too, so the header is still in place and its frames can be
    // measured.
    EXPECT_EQ(header->frame(), gfx::Rect(0, 0, 375, 66));
    const auto title = header->titleView()->frame();
    EXPECT_EQ(title.y(), 21);
    EXPECT_NEAR(title.midX(), 375 / 2.0, 0.5);
    const auto underline = header->titleView()->underlineImage()->frame();
    EXPECT_EQ(underline.x(), label->frame().x());
    EXPECT_EQ(underline.width(), label->frame().width());
    // The underline overlaps the label's last point instead of starting below it.
    EXPECT_EQ(underline.y(), label->frame().maxY() - 1);
    EXPECT_NEAR(label->frame().width(), label->intrinsicContentSize().width, 1);
    ASSERT_TRUE(header->titleView()->underlineImage()->image());
    EXPECT_EQ(header->titleView()->underlineImage()->image()->name(), "ShowFeed-Underline");
    EXPECT_EQ(label->font().fontName(), "AvenirLTPro-Black");
    EXPECT_EQ(label->font().pointSize(), 19);
    EXPECT_EQ(label->textColor(), gfx::Color::whiteColor());
    const auto& close = header->closeButton();
    EXPECT_EQ(close->frame().x(), 0);
    EXPECT_NEAR(close->frame().midY(), title.midY(), 0.5);
    ASSERT_TRUE(close->currentImage());
    EXPECT_EQ(close->currentImage()->name(), "ShowFeedModule-Close");
    // The button is wider than its image by the inset on both sides, 2 x 21 = 42.
    EXPECT_EQ(close->frame().width(), close->currentImage()->size().width + 42);
    EXPECT_EQ(close->accessibilityIdentifier(), "modal-close");
}

TEST_F(ModalControllerTest, WithoutAnimationThePageShowsAtOnceAndACloseOnlyTellsThePageAndTheOwner)
{
    auto overlay = overlayOn(fnd::UserInterfaceIdiom::Phone);
    auto page = FixedPage::create(200);
    present(*overlay, page, false);
    EXPECT_DOUBLE_EQ(overlay->modalHeaderTopConstraint()->constant(), 0);
    EXPECT_EQ(overlay->modalHeaderView()->frame().y(), 0);
    EXPECT_DOUBLE_EQ(scaleOf(*overlay->scrollView()), 1);
    EXPECT_FALSE(overlay->isTransitioning());
    EXPECT_DOUBLE_EQ(page->alpha(), 1);
    // The background still fades in, over 0.2 s.
    loop.runFor(0.1);
    // Taken midway through the fade, so the value must lie strictly between the two ends.
    const double halfway = overlay->backgroundView()->alpha();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 0.9);
    loop.runFor(0.1);
    EXPECT_NEAR(overlay->backgroundView()->alpha(), 0.9, 1e-6);

    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("modal-close")) << driver.lastError();
    EXPECT_EQ(page->events, (std::vector<std::string> { "will open", "dismissed", "did close" }));
    EXPECT_EQ(page->lastPresentingObject, presenter);
    // Everything stays for the owner to take away with its screen.
    EXPECT_EQ(page->superview(), overlay->scrollView());
    EXPECT_TRUE(overlay->scrollView()->superview());
    EXPECT_TRUE(overlay->modalHeaderView()->superview());
    // Longer than the fade takes, so a background that had begun to fade out would show it here.
    loop.runFor(0.3);
    EXPECT_NEAR(overlay->backgroundView()->alpha(), 0.9, 1e-6);
    // A second tap has nothing left to close.
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("modal-close")) << driver.lastError();
    // Still the three events from above: a second close is not reported to the page or the owner.
    EXPECT_EQ(page->events.size(), 3u);
}

TEST_F(ModalControllerTest, ATapBesideThePageClosesItOnPhonesOnlyAndATapInsideNever)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        bool inside;
        bool closes;
    };
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Phone, false, true }, Case { fnd::UserInterfaceIdiom::Phone, true, false },
             Case { fnd::UserInterfaceIdiom::Pad, false, false }, Case { fnd::UserInterfaceIdiom::Pad, true, false } }) {
        auto overlay = overlayOn(c.idiom);
        auto page = FixedPage::create(200);
        present(*overlay, page, false);
        const auto screen = screenOf(c.idiom);
        // The outside point lies 5 from the left edge, within the 15-point margin beside the page,
        // and near the bottom, well below a centred page 200 high. The inside point is the middle
        // of the screen, which such a page covers.
        const gfx::Point point = c.inside ? gfx::Point { screen.width() / 2, screen.height() / 2 } : gfx::Point { 5, screen.height() - 5 };
        ASSERT_TRUE(driver.tapAtPoint(point)) << driver.lastError();
        // The owner's list runs on through all four cases, so only its last entry tells about this
        // one. When nothing closes, that entry is the "will open" of the current presentation.
        EXPECT_EQ(owner->events.back() == "did close", c.closes) << c.inside;
        EXPECT_EQ(overlay->isPresenting(), !c.closes);
    }
}

TEST_F(ModalControllerTest, AFooterRisesFromItsHeightOnlyWhenThePageHasOne)
{
    auto overlay = overlayOn(fnd::UserInterfaceIdiom::Phone);
    auto page = FixedPage::create(200, 50);
    present(*overlay, page, true);
    auto footer = overlay->currentModalFooter();
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->superview(), content);
    EXPECT_EQ(content->subviews().back(), footer); // in front of the header
    // The footer starts pushed down by its own height of 50, just below the screen's edge.
    EXPECT_DOUBLE_EQ(overlay->modalFooterBottomConstraint()->constant(), 50);
    loop.runFor(0.1);
    window->layoutIfNeeded();
    // Fully risen, it ends at the bottom edge: 667 - 50 = 617.
    EXPECT_EQ(footer->frame(), gfx::Rect(0, 617, 375, 50));
    settle(*overlay);
    overlay->dismissModal();
    loop.runFor(0.1);
    EXPECT_DOUBLE_EQ(overlay->modalFooterBottomConstraint()->constant(), 50);
    ASSERT_TRUE(loop.runUntil([&] { return !overlay->isPresenting(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(footer->superview());
    EXPECT_FALSE(overlay->currentModalFooter());

    // Without a footer there is no footer motion.
    present(*overlay, FixedPage::create(200), true);
    EXPECT_FALSE(overlay->currentModalFooter());
    // Checks the animation engine by key, because a leftover animation would not show in any
    // frame.
    EXPECT_FALSE(ui::AnimationEngine::shared().animationForKey(overlay->modalFooterBottomConstraint().get(), CRVNModalController::kFooterTranslationAnimationKey));
    EXPECT_FALSE(overlay->modalFooterBottomConstraint());
    // The header and background hold only this presentation's constraints.
    settle(*overlay);
    // The same header and background serve the second presentation. Constraints left over from the
    // first would show up as wrong frames here.
    EXPECT_EQ(overlay->modalHeaderView()->frame(), gfx::Rect(0, 0, 375, 66));
    EXPECT_EQ(overlay->backgroundView()->frame(), content->bounds());
}

TEST_F(ModalControllerTest, APageAsksItsOwnerToOpenAScreenAndTheOverlayToCloseIt)
{
    auto overlay = overlayOn(fnd::UserInterfaceIdiom::Pad);
    auto page = FixedPage::create(200);
    present(*overlay, page, true);
    settle(*overlay);
    ASSERT_TRUE(page->delegate());
    // The request passes through to the owner, which notes the class name. The close request after
    // it is carried out by the overlay itself, and the owner sees only its result, "did close".
    page->delegate()->modalRequestedToOpenModalViewController(std::make_shared<ui::ViewController>());
    page->delegate()->modalCloseRequested();
    ASSERT_TRUE(loop.runUntil([&] { return !overlay->isPresenting(); }, std::chrono::seconds(5)));
    EXPECT_EQ(page->events, (std::vector<std::string> { "will open", "open ViewController", "dismissed", "did close" }));
}

TEST_F(ModalControllerTest, AControllerReleasedWhileItAnimatesIsNotCalledBack)
{
    auto overlay = overlayOn(fnd::UserInterfaceIdiom::Phone);
    auto page = FixedPage::create(200);
    present(*overlay, page, true);
    settle(*overlay);
    overlay->dismissModal();
    // Released in the middle of the closing animation. The test still holds the page, so a late
    // callback would be seen in its list.
    overlay.reset();
    // Long enough for the closing animation to have finished and called back, had the overlay
    // still been there.
    loop.runFor(2);
    EXPECT_EQ(page->events, std::vector<std::string> { "will open" });
}

TEST_F(ModalControllerTest, ATestPageInTheOverlayMatchesItsReferenceOnEachDevice)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        auto overlay = overlayOn(idiom);
        present(*overlay, FixedPage::create(240), false, "Sign in to watch");
        // Outlasts the background's fade of 0.2 s, so the image is taken at its final darkness.
        loop.runFor(0.3);
        window->layoutIfNeeded();
        auto image = ui::ViewRenderer::imageOfView(*window, 1);
        ASSERT_TRUE(image);
        const std::string name = idiom == fnd::UserInterfaceIdiom::Pad ? "modal-overlay-tablet" : "modal-overlay-phone";
        qmtest::expectMatchesReferenceSnapshot(*image, "tests/home/snapshots/" + name + ".png");
        // The header's gradient: opaque black at its top, the dimmed screen showing through at its bottom.
        const auto top = image->colorAtPoint({ screenOf(idiom).width() - 5, 2 });
        EXPECT_LT(top.red + top.green + top.blue, 0.05);
        const auto bottom = image->colorAtPoint({ screenOf(idiom).width() - 5, 65 });
        const auto below = image->colorAtPoint({ screenOf(idiom).width() - 5, 80 });
        // The header is 66 high, so y = 65 is inside its last point and y = 80 is below it; nearly
        // equal colours mean the gradient has run out. Blue is compared because it is the window
        // colour's strongest channel.
        EXPECT_NEAR(bottom.blue, below.blue, 0.02);
    }
}
