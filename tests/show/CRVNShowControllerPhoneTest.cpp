// The phone show page on a 375 x 667 phone: its layout and the list's inset, the tab bar collapsing,
// the hero's parallax, fades and stretch and the title bar while the list scrolls, the entry and
// exit chosen by the animator's exact class (times on the manual clock), the small phone's hero,
// and the back button.
#include "show/CRVNShowControllerPhone.h"

#include "config/CRVNEnvironment.h"
#include "content/QMDataMediator.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNAnimator.h"
#include "home/CRVNEffectImageView.h"
#include "home/CRVNHomeToShowAnimator.h"
#include "home/CRVNLiveToShowAnimator.h"
#include "home/CRVNScheduleToShowAnimator.h"
#include "home/CRVNShowToHomeAnimator.h"
#include "home/CRVNShowToLiveAnimator.h"
#include "home/CRVNShowToScheduleAnimator.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/sdk/CastButton.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "show/CRVNShowHeroFrameScrollContainerView.h"
#include "show/CRVNShowHeroView.h"
#include "show/CRVNShowTabView.h"
#include "tests/show/ShowPageTestFixture.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;
using show_page_test::lanternBay;

// Named apart from the other show page tests, which share its unity batch.
namespace phone_page {

using Log = std::vector<std::string>;

class RecordingHost : public CRVNShowControllerDelegate {
public:
    bool answers(Operation operation) const override { return answering && operation == Operation::shouldGoBack; }
    void shouldGoBack() override { ++goBacks; }
    bool answering = true;
    int goBacks = 0;
};

// The transition as the presentation runs it: a container, the screen left and the page entered
// (or the other way round), and the completion the animator reports.
class Context : public ui::ViewControllerContextTransitioning {
public:
    Context(std::shared_ptr<ui::ViewController> from, std::shared_ptr<ui::ViewController> to) : m_from(std::move(from)), m_to(std::move(to)) {}
    std::shared_ptr<ui::View> containerView() const override { return m_container; }
    std::shared_ptr<ui::ViewController> viewControllerForKey(ui::TransitionContextKey key) const override
    {
        return key == ui::TransitionContextKey::From ? m_from : m_to;
    }
    std::shared_ptr<ui::View> viewForKey(ui::TransitionContextKey) const override { return nullptr; }
    gfx::Rect initialFrameForViewController(const ui::ViewController&) const override { return {}; }
    gfx::Rect finalFrameForViewController(const ui::ViewController&) const override { return {}; }
    bool isAnimated() const override { return true; }
    bool transitionWasCancelled() const override { return false; }
    void completeTransition(bool) override { ++completions; }

    int completions = 0;

private:
    std::shared_ptr<ui::ViewController> m_from;
    std::shared_ptr<ui::ViewController> m_to;
    std::shared_ptr<ui::View> m_container = ui::View::create({ 0, 0, 375, 667 });
};

// The hero is 0.36 x 667 = 240.12 points high, laid out on the 2x pixel grid: 240.
constexpr double kHero = 240;
constexpr double kTolerance = 1e-4;  // the page scrolls in single precision

class ShowControllerPhoneTest : public show_page_test::ShowPageFixture {
protected:
    ShowControllerPhoneTest() : ShowPageFixture(fnd::UserInterfaceIdiom::Phone, { 375, 667 }) {}

    std::shared_ptr<CRVNShowControllerPhone> open(std::shared_ptr<QMContent> selection = std::make_shared<QMShow>(lanternBay()))
    {
        store->setCurrentSelectedContent(std::move(selection));
        auto page = std::make_shared<CRVNShowControllerPhone>(*store);
        page->setDelegate(host);
        page->setContentView(contentView);
        page->loadContent();
        screen->setController(page);
        return page;
    }

    // Scrolls the list so that it sits `y` points from its resting place.
    static void scrollTo(CRVNShowControllerPhone& page, double y)
    {
        const auto& list = *page.tableView();
        page.tableView()->setContentOffset({ 0, y - list.contentInset().top });
        page.contentView()->layoutIfNeeded();
    }

    double sponsorHeight(const CRVNShowControllerPhone& page) const { return page.sponsorView()->frame().height(); }

    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<CRVNAnimatableViewController> screen = std::make_shared<CRVNAnimatableViewController>();
};

TEST_F(ShowControllerPhoneTest, ThePageIsLaidOutUnderTheHeroAndTheListStartsUnderTheSponsorStrip)
{
    auto page = open();
    // Built in this order over the base page's views, with the cast button brought to the front.
    const auto& views = contentView->subviews();
    ASSERT_GE(views.size(), 4u);
    EXPECT_EQ(views.back(), page->castButton());
    EXPECT_EQ(views[views.size() - 2], page->backButton());
    EXPECT_EQ(views[views.size() - 3], page->navigationBar());
    EXPECT_EQ(views[views.size() - 4], page->sponsorView());

    const auto frame = [](const std::shared_ptr<ui::View>& view) { return view->frame(); };
    EXPECT_NEAR(frame(page->heroView()).height(), kHero, 1e-9);
    EXPECT_EQ(frame(page->heroView()).origin, (gfx::Point { 0, 0 }));
    EXPECT_NEAR(frame(page->transparentScrollContainerView()).height(), kHero, 1e-9);
    EXPECT_NEAR(frame(page->tabView()).origin.y, kHero, 1e-9);
    EXPECT_EQ(frame(page->tabView()).height(), 60);
    EXPECT_NEAR(frame(page->sponsorView()).origin.y, kHero + 60, 1e-9);
    // The strip stays collapsed to its top margin until its ad has loaded.
    EXPECT_EQ(sponsorHeight(*page), CRVNShowSponsorView::kTopMargin);
    // Down to the cast slot, whose 0.1 points vanish on the pixel grid.
    EXPECT_EQ(page->miniCastControllerHeightConstraint()->constant(), 0.1);
    EXPECT_EQ(frame(page->tableView()), gfx::Rect(0, 0, 375, 667));
    EXPECT_EQ(frame(page->tableViewBackgroundView()), frame(page->tableView()));
    EXPECT_EQ(frame(page->castButton()), gfx::Rect(375 - 65, 0, 65, 65));
    EXPECT_EQ(frame(page->navigationBar()), gfx::Rect(0, -65, 375, 65));
    // The back button: its image with 14 points on the left and 30 on the right, 65 high.
    ASSERT_TRUE(page->backButton()->imageForState(ui::ControlStateNormal));
    EXPECT_EQ(page->backButton()->imageForState(ui::ControlStateNormal)->name(), "Show-BackButton");
    EXPECT_EQ(frame(page->backButton()), gfx::Rect(0, 0, 24 + 14 + 30, 65));
    EXPECT_EQ(page->backButton()->accessibilityIdentifier(), "show-close");
    EXPECT_GT(page->backButton()->layer().shadowOpacity(), 0);

    // Hidden until an entry ends.
    EXPECT_TRUE(page->backButton()->isHidden());
    EXPECT_TRUE(page->navigationBar()->isHidden());

    // Under the hero, the tab bar and the strip (collapsed to its top margin), overlapping it by 7.
    const double inset = kHero + 60 + sponsorHeight(*page) - 7;
    EXPECT_NEAR(page->tableView()->contentInset().top, inset, 1e-9);
    EXPECT_NEAR(page->tableView()->contentOffset().y, -inset, 1e-9);
    EXPECT_EQ(page->tableView()->contentInset().bottom, 7); // the other insets stay
}

TEST_F(ShowControllerPhoneTest, TheInsetFollowsTheOpenedStripAndTheCollapsedTabBar)
{
    auto page = open();
    // The strip opens: the list's inset is computed again from its new height.
    page->sponsorView()->centerView()->removeConstraint(page->sponsorView()->centerViewHeightConstraint());
    page->sponsorView()->centerView()->addConstraint(ui::LayoutConstraint::constraintWithItem(page->sponsorView()->centerView(),
        ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, nullptr, ui::LayoutAttribute::NotAnAttribute, 1, 36));
    contentView->layoutIfNeeded();
    scrollTo(*page, 80);
    page->sponsorLoaded();
    EXPECT_NEAR(page->tableView()->contentInset().top, kHero + 60 + 15 + 36 - 7, 1e-9);
    EXPECT_NEAR(page->tableView()->contentOffset().y, -(kHero + 60 + 15 + 36 - 7), 1e-9);

    // Collapsing the tab bar: the list moves up by the bar, which fades out and then hides.
    page->hideTabView();
    EXPECT_EQ(page->tabViewHeightConstraint()->constant(), 0);
    EXPECT_NEAR(page->tableView()->contentInset().top, kHero + 15 + 36 - 7, 1e-9);
    EXPECT_NEAR(page->tableView()->contentOffset().y, -(kHero + 15 + 36 - 7), 1e-9);
    EXPECT_FALSE(page->tabView()->isHidden());
    loop.runFor(0.5);
    EXPECT_EQ(page->tabView()->alpha(), 0);
    EXPECT_TRUE(page->tabView()->isHidden());
    EXPECT_NEAR(page->sponsorView()->frame().origin.y, kHero, 1e-9);
}

TEST_F(ShowControllerPhoneTest, APageWithoutATabBarStartsTheListUnderTheHeroAndTheStrip)
{
    auto page = open(std::make_shared<QMPromo>(json { { "name", "Promo" } }));
    EXPECT_FALSE(page->tabView());
    EXPECT_FALSE(page->tabViewHeightConstraint());
    EXPECT_NEAR(page->tableView()->contentInset().top, kHero + sponsorHeight(*page) - 7, 1e-9);
}

TEST_F(ShowControllerPhoneTest, ScrollingSlidesTheTitleBarInOnceTheHeroIsNearlyGone)
{
    auto page = open();
    struct Case {
        double y;
        double titleBarTop;
    };
    const Case cases[] = {
        { 0, -65 },
        { kHero - 130, -65 }, // not yet
        { kHero - 90.12, -25.12 },
        { kHero - 65, 0 }, // 65 points later: fully in
        { 400, 0 },
        { -40, -65 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        scrollTo(*page, c.y);
        EXPECT_NEAR(page->lastYPos(), c.y, kTolerance);
        EXPECT_NEAR(page->navigationBarTopConstraint()->constant(), c.titleBarTop, kTolerance);
        EXPECT_NEAR(page->navigationBar()->frame().origin.y, c.titleBarTop, 0.5);
    }
}

TEST_F(ShowControllerPhoneTest, ScrollingFadesTheHerosPictureAndTuneInText)
{
    auto page = open();
    struct Case {
        double y;
        double mask;
        double tuneIn;
    };
    const Case cases[] = {
        { 0, 0, 1 },
        { kHero / 2, 0.4, 0.25 },
        { kHero * 2 / 3, 0.8 * 2 / 3, 0 }, // two thirds of the hero: the text is gone
        { kHero, 0.8, -0.5 },       // the mask stops at 0.8
        { 2 * kHero, 0.8, -0.5 },
        { -40, 0, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        scrollTo(*page, c.y);
        EXPECT_NEAR(page->heroView()->fadeMaskViewAlphaPercentage(), c.mask, kTolerance);
        EXPECT_NEAR(page->heroView()->tuneInAlphaPercentage(), c.tuneIn, kTolerance);
    }
    EXPECT_EQ(CRVNShowControllerPhone::filterProgress(1.5f), 1);
    EXPECT_EQ(CRVNShowControllerPhone::filterProgress(0.25f), 0.25f);
    EXPECT_EQ(CRVNShowControllerPhone::filterProgress(0), 0);
    EXPECT_EQ(CRVNShowControllerPhone::filterProgress(-3), 0);
}

TEST_F(ShowControllerPhoneTest, TheHeroFollowsTheContentUpAndStretchesWhenTheListIsPulledDown)
{
    auto page = open();
    struct Step {
        double y;
        double top;
        double stretch;
    };
    const Step steps[] = {
        { 50, -50, 0 },  // follows the content point for point
        { 20, -20, 0 },  // and back down
        { 0, 0, 0 },
        { -40, 0, 40 }, // pulled down: 40 taller and wider, top pinned
        { -10, 0, 10 },
        { 30, -40, 10 }, // up from the pull (by 40 points): the stretch stays as it was
        { 60, -70, 10 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.y);
        scrollTo(*page, step.y);
        EXPECT_NEAR(page->heroViewTopConstraint()->constant(), step.top, kTolerance);
        EXPECT_NEAR(page->heroViewHeightConstraint()->constant(), step.stretch, kTolerance);
        EXPECT_NEAR(page->heroViewWidthConstraint()->constant(), step.stretch, kTolerance);
    }
    scrollTo(*page, -40);
    const auto hero = page->heroView()->frame();
    EXPECT_NEAR(hero.height(), kHero + 40, 0.5);
    EXPECT_NEAR(hero.width(), 375 + 40, 1e-9);
    EXPECT_NEAR(hero.origin.x, -20, 1e-9); // still centred
    EXPECT_EQ(hero.origin.y, 0);

    // A drag starts from where the list is; a hero already above the content is left there.
    page->heroViewTopConstraint()->setConstant(-100);
    scrollTo(*page, 50);
    EXPECT_NEAR(page->heroViewTopConstraint()->constant(), -100 - 90, kTolerance);
    page->willBeginDragging(*page->tableView());
    EXPECT_NEAR(page->lastYPos(), 50, kTolerance);
}

// The page entered (or left) through `animator`, with the clock at the start of the transition.
struct Transition {
    std::shared_ptr<Context> context;
    double start = 0;
};

Transition run(CRVNAnimator& animator, std::shared_ptr<ui::ViewController> from, std::shared_ptr<ui::ViewController> to)
{
    Transition transition { std::make_shared<Context>(std::move(from), std::move(to)), ui::AnimationEngine::currentMediaTime() };
    animator.animateTransition(transition.context);
    return transition;
}

TEST_F(ShowControllerPhoneTest, TheEntryFromEachOpenerRunsItsMovesAtTheAnimatorsSpeed)
{
    const std::vector<std::shared_ptr<CRVNAnimator>> entries { std::make_shared<CRVNHomeToShowAnimator>(),
        std::make_shared<CRVNLiveToShowAnimator>(), std::make_shared<CRVNScheduleToShowAnimator>() };
    for (const auto& animator : entries) {
        SCOPED_TRACE(animator->className());
        ui::AnimationEngine::shared().reset();
        contentView->removeFromSuperview();
        contentView = ui::View::create({ 0, 0, 375, 667 });
        window->addSubview(contentView);
        auto page = open();
        const auto hero = page->heroView();
        auto& engine = ui::AnimationEngine::shared();
        const auto transition = run(*animator, std::make_shared<ui::ViewController>(), screen);

        // Prepared: the list below the screen, the hero and tab bar above it, the picture dark and
        // the tune-in text clear, the page in the transition's container.
        EXPECT_EQ(contentView->superview(), transition.context->containerView());
        EXPECT_EQ(page->scrollViewTopConstraint()->constant(), 667);
        EXPECT_NEAR(page->heroViewTopConstraint()->constant(), -(kHero + 60), 1e-9);
        EXPECT_EQ(hero->fadeMaskViewAlphaPercentage(), 1);
        EXPECT_EQ(hero->tuneInAlphaPercentage(), 0);

        // Speed 1.3: moves of 0.308 s from +0.038 s on the curve, the mask lifting from +0.192 s for
        // 0.231 s, the tune-in spring from +0.296 s.
        auto moveUp = std::dynamic_pointer_cast<ui::BasicAnimation>(engine.animationForKey(page->scrollViewTopConstraint().get(), "moveUpAnimation"));
        auto moveDown = std::dynamic_pointer_cast<ui::BasicAnimation>(engine.animationForKey(page->heroViewTopConstraint().get(), "moveDownAnimation"));
        auto maskFade = std::dynamic_pointer_cast<ui::BasicAnimation>(engine.animationForKey(hero.get(), "fadeOutAnimation"));
        auto tuneIn = std::dynamic_pointer_cast<ui::SpringAnimation>(engine.animationForKey(hero.get(), "fadeInAnimation"));
        ASSERT_TRUE(moveUp && moveDown && maskFade && tuneIn);
        for (const auto& move : { moveUp, moveDown }) {
            EXPECT_NEAR(move->duration(), 0.4 / 1.3, 1e-9);
            EXPECT_NEAR(move->beginTime() - transition.start, 0.05 / 1.3, 1e-9);
            EXPECT_EQ(move->timingFunction(), ui::AnimationTimingFunction::functionWithControlPoints(0.70, 0.96, 0.41, 0.98));
            EXPECT_EQ(move->toValue()[0], 0);
        }
        EXPECT_EQ(moveDown->name(), "moveDownAnimation");
        EXPECT_EQ(maskFade->property()->name(), "heroView.fadeMaskAlphaPercentage");
        EXPECT_NEAR(maskFade->duration(), 0.3 / 1.3, 1e-9);
        EXPECT_NEAR(maskFade->beginTime() - transition.start, 0.25 / 1.3, 1e-9);
        EXPECT_EQ(maskFade->toValue()[0], 0);
        EXPECT_EQ(tuneIn->property()->name(), "heroView.infoViewAlphaPercentage");
        EXPECT_EQ(tuneIn->springBounciness(), 0);
        EXPECT_EQ(tuneIn->springSpeed(), 5);
        EXPECT_NEAR(tuneIn->beginTime() - transition.start, 0.45 / 1.3 - 0.05, 1e-9);
        EXPECT_EQ(tuneIn->toValue()[0], 1);

        // The flare plays at +0.154 s.
        loop.runFor(0.15);
        EXPECT_FALSE(hero->flareEffectImageView()->isAnimating());
        loop.runFor(0.01);
        EXPECT_TRUE(hero->flareEffectImageView()->isAnimating());

        // The list's move ends the transition once: then the back button and the title bar are there.
        EXPECT_EQ(transition.context->completions, 0);
        EXPECT_TRUE(page->backButton()->isHidden());
        loop.runFor(0.05 / 1.3 + 0.4 / 1.3 - 0.16 + 0.001);
        EXPECT_EQ(transition.context->completions, 1);
        EXPECT_EQ(page->scrollViewTopConstraint()->constant(), 0);
        EXPECT_EQ(page->heroViewTopConstraint()->constant(), 0);
        EXPECT_FALSE(page->backButton()->isHidden());
        EXPECT_FALSE(page->navigationBar()->isHidden());
        EXPECT_EQ(page->navigationBarTopConstraint()->constant(), -65);
        EXPECT_EQ(contentView->backgroundColor(), gfx::Color::black());

        // The strip may open from +1.538 s on.
        loop.runFor(2.0 / 1.3 - (ui::AnimationEngine::currentMediaTime() - transition.start) - 0.005);
        EXPECT_FALSE(page->sponsorView()->canAnimate());
        loop.runFor(0.01);
        EXPECT_TRUE(page->sponsorView()->canAnimate());
        EXPECT_NEAR(hero->fadeMaskViewAlphaPercentage(), 0, 1e-9);
        EXPECT_NEAR(hero->tuneInAlphaPercentage(), 1, 0.01);
        EXPECT_EQ(transition.context->completions, 1);
    }
}

TEST_F(ShowControllerPhoneTest, TheExitMovesTheHeroUpAndTheListDownAndLeavesTheEndToTheScreenReturnedTo)
{
    struct Case {
        std::shared_ptr<CRVNAnimator> animator;
        double duration;
    };
    const Case cases[] = {
        { std::make_shared<CRVNShowToScheduleAnimator>(), 0.35 / 1.2 }, // 0.2917 s
        { std::make_shared<CRVNShowToHomeAnimator>(), 0.35 },
        { std::make_shared<CRVNShowToLiveAnimator>(), 0.35 },
    };
    auto page = open();
    // Entered first, as the page always is.
    auto opener = std::make_shared<CRVNHomeToShowAnimator>();
    const auto entry = run(*opener, std::make_shared<ui::ViewController>(), screen);
    loop.runFor(2);
    ASSERT_EQ(entry.context->completions, 1);
    auto& engine = ui::AnimationEngine::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animator->className());
        page->backButton()->setHidden(false);
        page->navigationBar()->setHidden(false);
        page->heroViewTopConstraint()->setConstant(0);
        page->scrollViewTopConstraint()->setConstant(0);
        const auto transition = run(*c.animator, screen, std::make_shared<ui::ViewController>());
        EXPECT_TRUE(page->backButton()->isHidden());
        EXPECT_TRUE(page->navigationBar()->isHidden());
        EXPECT_EQ(contentView->backgroundColor(), gfx::Color::clear());

        auto heroMove = std::dynamic_pointer_cast<ui::BasicAnimation>(engine.animationForKey(page->heroViewTopConstraint().get(), "moveDownAnimation"));
        auto listMove = std::dynamic_pointer_cast<ui::BasicAnimation>(engine.animationForKey(page->scrollViewTopConstraint().get(), "moveUpAnimation"));
        ASSERT_TRUE(heroMove && listMove);
        EXPECT_EQ(listMove->name(), "moveDownAnimation");
        for (const auto& move : { heroMove, listMove }) {
            EXPECT_NEAR(move->duration(), c.duration, 1e-9);
            EXPECT_LE(move->beginTime(), transition.start);
            EXPECT_EQ(move->timingFunction(), CRVNShowControllerPhone::moveTimingFunction());
        }
        loop.runFor(c.duration + 0.01);
        EXPECT_NEAR(page->heroViewTopConstraint()->constant(), -(kHero + 60 + sponsorHeight(*page)), 1e-6);
        EXPECT_EQ(page->scrollViewTopConstraint()->constant(), 667);
        EXPECT_EQ(transition.context->completions, 0);
        c.animator->endTransition();
    }
}

TEST_F(ShowControllerPhoneTest, AnyOtherAnimatorLeavesThePageAsItIs)
{
    auto page = open();
    auto animator = std::make_shared<CRVNAnimator>();
    const auto transition = run(*animator, std::make_shared<ui::ViewController>(), screen);
    EXPECT_EQ(ui::AnimationEngine::shared().animationKeys(page->scrollViewTopConstraint().get()), std::vector<std::string> {});
    EXPECT_EQ(ui::AnimationEngine::shared().animationKeys(page->heroView().get()), std::vector<std::string> {});
    EXPECT_EQ(page->scrollViewTopConstraint()->constant(), 0);
    EXPECT_NE(contentView->superview(), transition.context->containerView());
    loop.runFor(3);
    EXPECT_EQ(transition.context->completions, 0);
    EXPECT_TRUE(page->backButton()->isHidden());
    EXPECT_FALSE(page->sponsorView()->canAnimate());

    // Once it appears, such a page still gets its way back, its title bar and its strip.
    page->pageDidAppear();
    EXPECT_FALSE(page->backButton()->isHidden());
    EXPECT_FALSE(page->navigationBar()->isHidden());
    EXPECT_TRUE(page->sponsorView()->canAnimate());
}

TEST_F(ShowControllerPhoneTest, AnEnteredPageLeavesItsStripToTheEntrysTimer)
{
    auto page = open();
    auto animator = std::make_shared<CRVNLiveToShowAnimator>();
    const auto transition = run(*animator, std::make_shared<ui::ViewController>(), screen);
    loop.runFor(0.5);
    ASSERT_EQ(transition.context->completions, 1);
    page->pageDidAppear();
    EXPECT_FALSE(page->sponsorView()->canAnimate());
    loop.runFor(1.1);
    EXPECT_TRUE(page->sponsorView()->canAnimate());
}

TEST_F(ShowControllerPhoneTest, OnTheSmallPhoneTheHeroFadesInAfterItsMoveAndTheTransitionEndsOnce)
{
    fnd::Device::currentDevice().setPhoneScreenSize({ 320, 568 });
    contentView->setFrame({ 0, 0, 320, 568 });
    auto page = open();
    const auto hero = page->heroView();
    auto animator = std::make_shared<CRVNScheduleToShowAnimator>();
    const auto transition = run(*animator, std::make_shared<ui::ViewController>(), screen);
    EXPECT_EQ(page->scrollViewTopConstraint()->constant(), 568);
    EXPECT_EQ(hero->alpha(), 0);
    loop.runFor(0.3);
    EXPECT_EQ(hero->alpha(), 0); // through the moves
    loop.runFor(0.05 / 1.3 + 0.4 / 1.3 - 0.3 + 0.001);
    EXPECT_EQ(transition.context->completions, 1);
    // Fading in over 0.45 / 1.3 - 0.05 = 0.296 s.
    EXPECT_EQ(hero->alpha(), 1);
    EXPECT_LT(ui::ViewAnimation::presentationAlpha(*hero), 0.1);
    loop.runFor(0.15);
    EXPECT_GT(ui::ViewAnimation::presentationAlpha(*hero), 0.1);
    EXPECT_LT(ui::ViewAnimation::presentationAlpha(*hero), 0.9);
    loop.runFor(0.15);
    EXPECT_EQ(ui::ViewAnimation::presentationAlpha(*hero), 1);
    loop.runFor(3);
    EXPECT_EQ(transition.context->completions, 1);
}

TEST_F(ShowControllerPhoneTest, TheBackButtonAsksADelegateThatAnswersToGoBack)
{
    auto page = open();
    page->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(host->goBacks, 1);
    host->answering = false;
    page->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(host->goBacks, 1);
    page->setDelegate({});
    page->navigationBarBackButtonWasTapped(); // nobody to ask: nothing happens
    EXPECT_EQ(host->goBacks, 1);
}

} // namespace phone_page
