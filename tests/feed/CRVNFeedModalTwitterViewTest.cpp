// The tweet page in the modal overlay: what it shows, how tall it grows, its width on tablets, and
// "OPEN" with the in-app browser loading the post's link from a real server on 127.0.0.1.
#include "feed/CRVNFeedModalTwitterView.h"

#include "home/CRVNModalController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace {

using qmtest::TestHttpReply;

// The show page's part: it presents what the overlay hands on over its own screen.
class PresentingOwner : public CRVNModalControllerDelegate {
public:
    // The controller is recorded before the screen is looked up, so an offer counts even if the
    // screen is gone or is already presenting that controller.
    void modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController) override
    {
        offered.push_back(viewController);
        if (auto screen = root.lock())
            screen->presentViewController(viewController, true);
    }
    // Weak, so that this owner does not keep the screen alive; the fixture holds it.
    std::weak_ptr<ui::ViewController> root;
    // Keeps the offered browsers alive after the page has dropped them. A later browser therefore
    // cannot turn up at the address of an earlier one, and comparing pointers tells them apart
    // reliably.
    std::vector<std::shared_ptr<ui::ViewController>> offered;
};

// show() puts a page into an overlay over a root view controller, with the owner as the overlay's
// delegate. A tap on "OPEN" thus travels from the page through the overlay to the owner, which
// presents the browser on the root.
class TweetPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        // The path of the link that page() gives to the post; the browser test looks for it among
        // the server's requests.
        server.reply("GET", "/lanternbay/status/101", TestHttpReply::text("<html><body><p>The lamp is lit.</p></body></html>", "text/html"));
    }
    void TearDown() override
    {
        // Lets presentations and requests that are under way finish while the window and the
        // server still exist, since the members are destroyed after TearDown.
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
    }

    // Without a text the page gets an empty optional, not an empty string. The second argument to
    // create() stays empty as well.
    std::shared_ptr<CRVNFeedModalTwitterView> page(std::optional<std::string> text = "The lamp is lit again. Season three starts Thursday.")
    {
        return CRVNFeedModalTwitterView::create(std::move(text), std::nullopt, "Lantern Bay", "@lanternbay",
            fnd::URL::parse(server.url("/lanternbay/status/101")));
    }

    // The page shown without animation in an overlay over the screen of a device of that kind.
    void show(const std::shared_ptr<CRVNFeedModalTwitterView>& tweetPage, fnd::UserInterfaceIdiom idiom)
    {
        // The page already exists at this point, so it meets the idiom when it is presented and
        // laid out.
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        const gfx::Rect screen = idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
        window = ui::Window::create(screen);
        // The browser is presented on this controller, so a bare view would not do as the
        // overlay's base.
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Must be set before "OPEN" is used: without a root the owner records the offer but
        // presents nothing.
        owner->root = root;
        overlay = CRVNModalController::create(root->view());
        overlay->setDelegate(owner);
        // The presenter can be an object of any type; here it is a plain int that the fixture
        // keeps alive.
        overlay->presentModalWithScreenPosition({ 0, 0 }, tweetPage, "TWITTER", presenter, false);
        window->layoutIfNeeded();
        // The text's height depends on the width found in the first pass, so a second one lets the
        // heights settle before they are read.
        window->layoutIfNeeded();
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<CRVNModalController> overlay;
    std::shared_ptr<PresentingOwner> owner = std::make_shared<PresentingOwner>();
    std::shared_ptr<int> presenter = std::make_shared<int>(1);
    ui::TestDriver driver;
};

TEST_F(TweetPageTest, ThePageShowsThePostAndGrowsWithItsText)
{
    auto tweetPage = page();
    show(tweetPage, fnd::UserInterfaceIdiom::Phone);
    // The name is shown in capitals, while the handle stays as given and is repeated in the
    // footer.
    EXPECT_EQ(tweetPage->userNameLabel()->text(), "LANTERN BAY");
    EXPECT_EQ(tweetPage->twitterHandleLabel()->text(), "@lanternbay");
    EXPECT_EQ(tweetPage->footerLabel()->text(), "Follow @lanternbay");
    EXPECT_EQ(tweetPage->footerButton()->titleLabel()->text(), "OPEN");
    EXPECT_EQ(tweetPage->tweetLabel()->attributedText().string(), "The lamp is lit again. Season three starts Thursday.");
    EXPECT_EQ(tweetPage->footerLine()->backgroundColor(), gfx::Color::rgb255(205, 205, 205));
    EXPECT_TRUE(tweetPage->shareButton()->isHidden());
    EXPECT_DOUBLE_EQ(tweetPage->userPhotoView()->layer().cornerRadius(), 10);
    EXPECT_DOUBLE_EQ(tweetPage->maxTabletModalWidthPercentage(), 0.366);
    EXPECT_FALSE(tweetPage->modalFooter());

    // On a phone the content spans the page, 30 narrower than the screen.
    const auto& container = tweetPage->modalContainerView();
    // The distances below are built on this width, so a wrong one ends the test instead of failing
    // line after line.
    ASSERT_DOUBLE_EQ(tweetPage->frame().width(), 345);
    EXPECT_DOUBLE_EQ(container->frame().width(), 345);
    const auto text = tweetPage->tweetLabel()->frame();
    // The text begins 52 in and ends 20 before the right edge, which leaves 345 - 72 = 273 for a
    // line.
    EXPECT_DOUBLE_EQ(text.minX(), 27 + 19 + 6);
    EXPECT_DOUBLE_EQ(text.maxX(), 345 - 20);
    EXPECT_GT(text.height(), tweetPage->tweetLabel()->font().lineHeight()) << "the text wraps at the page's width";
    // The fixed rows and gaps add up to 164 and the text's height comes on top, so a change to one
    // of them shows up here.
    EXPECT_DOUBLE_EQ(container->frame().height(), 20 + 46 + 20 + text.height() + 24 + 1 + 20 + 13 + 20);
    EXPECT_DOUBLE_EQ(tweetPage->frame().height(), container->frame().height());
    // The hidden share button holds its place: the handle and name end 47 from the right.
    EXPECT_DOUBLE_EQ(tweetPage->twitterHandleLabel()->frame().maxX(), 345 - 47);
    EXPECT_DOUBLE_EQ(tweetPage->userNameLabel()->frame().maxX(), 345 - 47);
    EXPECT_DOUBLE_EQ(tweetPage->footerButton()->frame().maxX(), 345 - 20);
    EXPECT_DOUBLE_EQ(tweetPage->twitterIconView()->frame().maxY(), container->frame().height() - 20);
}

TEST_F(TweetPageTest, WithoutATextThePageLaysOutItsRowsAlone)
{
    auto tweetPage = page(std::nullopt);
    show(tweetPage, fnd::UserInterfaceIdiom::Phone);
    // A missing text is shown as an empty one.
    EXPECT_EQ(tweetPage->tweetLabel()->attributedText().string(), "");
    EXPECT_DOUBLE_EQ(tweetPage->tweetLabel()->frame().height(), 0);
    // With a text height of 0, what remains is the fixed 164.
    EXPECT_DOUBLE_EQ(tweetPage->modalContainerView()->frame().height(), 20 + 46 + 20 + 24 + 1 + 20 + 13 + 20);
}

TEST_F(TweetPageTest, OnATabletTheContentIsCentredAtAThirdOfThePage)
{
    auto tweetPage = page();
    show(tweetPage, fnd::UserInterfaceIdiom::Pad);
    const double width = tweetPage->frame().width();
    // The page keeps its margin of 15 on either side on the tablet too; it is the content inside
    // that gets narrower.
    ASSERT_DOUBLE_EQ(width, 1024 - 30);
    const auto content = tweetPage->modalContainerView()->frame();
    // Frames fall on whole points.
    EXPECT_NEAR(content.width(), width * 0.366, 0.5);
    // The measured width is used here, so rounding of the width does not add to the error: 994 x
    // 0.366 is about 364, which leaves 315 on the left.
    EXPECT_NEAR(content.minX(), (width - content.width()) / 2, 0.5);
}

// "OPEN" builds the browser once and offers it again while it is open; its close button dismisses
// and forgets it, so that the next "OPEN" builds a new one for the same link.
TEST_F(TweetPageTest, OpenShowsThePostsLinkInABrowserThatItsCloseButtonForgets)
{
    auto tweetPage = page();
    show(tweetPage, fnd::UserInterfaceIdiom::Phone);
    ASSERT_TRUE(driver.tapViewWithText("OPEN")) << driver.lastError();
    ASSERT_EQ(owner->offered.size(), 1u);
    // A copy of the pointer, so the first browser can still be compared after the page has let go
    // of it.
    const auto first = tweetPage->navWebViewController();
    ASSERT_TRUE(first);
    EXPECT_EQ(owner->offered[0], first);
    EXPECT_EQ(first->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    auto browser = std::dynamic_pointer_cast<CRVNWebViewController>(first->topViewController());
    ASSERT_TRUE(browser);
    // The request is sent and answered while the loop runs. Nothing has asked the server for
    // anything before "OPEN", so the browser's request is the first in the list.
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() > 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(server.requests()[0].path, "/lanternbay/status/101");

    // Calls the button's handler directly, as the browser now lies over the page.
    tweetPage->didClickOnFooterButton();
    ASSERT_EQ(owner->offered.size(), 2u);
    EXPECT_EQ(owner->offered[1], first) << "the same browser is offered again";

    // The presentation is animated; it gets a second to finish before "CLOSE" is tapped.
    loop.runFor(1.0);
    ASSERT_EQ(root->presentedViewController(), first);
    ASSERT_TRUE(driver.tapViewWithText("CLOSE")) << driver.lastError();
    // The page forgets the browser as soon as it is closed, without waiting for the dismissal to
    // end; the screen lets go of it after the next run of the loop.
    EXPECT_FALSE(tweetPage->navWebViewController());
    loop.runFor(1.0);
    EXPECT_FALSE(root->presentedViewController());

    tweetPage->didClickOnFooterButton();
    ASSERT_EQ(owner->offered.size(), 3u);
    ASSERT_TRUE(tweetPage->navWebViewController());
    // The first browser is still held by this test and by the owner, so a different pointer means
    // that a new one was built.
    EXPECT_NE(tweetPage->navWebViewController(), first);
}

} // namespace
