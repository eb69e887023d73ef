// The Instagram page in the modal overlay: what it shows and hides, the photo's height once it has
// arrived from a real server on 127.0.0.1 (and the page without it), its width on tablets, and
// "OPEN" with the in-app browser loading the post's page.
#include "feed/CRVNFeedModalInstagramView.h"

#include "home/CRVNModalController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace {

using qmtest::TestHttpReply;

// The show page's part: it presents what the overlay hands on over its own screen.
class InstagramPageOwner : public CRVNModalControllerDelegate {
public:
    void modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController) override
    {
        offered.push_back(viewController);
        if (auto screen = root.lock())
            screen->presentViewController(viewController, true);
    }
    std::weak_ptr<ui::ViewController> root;
    std::vector<std::shared_ptr<ui::ViewController>> offered;
};

class InstagramPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        const auto photo = gfx::Image::imageWithColor(gfx::Color::red_(), { 1080, 1350 })->pngData();
        server.reply("GET", "/photos/portrait.png", TestHttpReply::text(photo.value(), "image/png"));
        server.reply("GET", "/p/LB1", TestHttpReply::text("<html><body><p>The lamp room at dusk.</p></body></html>", "text/html"));
    }
    void TearDown() override
    {
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
    }

    std::shared_ptr<CRVNFeedModalInstagramView> page(std::optional<std::string> photoPath = "/photos/portrait.png",
        std::optional<std::string> caption = "The lamp room at dusk, polished for the season three premiere on Thursday night.")
    {
        return CRVNFeedModalInstagramView::create("lanternbay", std::move(caption),
            photoPath ? fnd::URL::parse(server.url(*photoPath)) : std::nullopt, gfx::Image::imageWithColor(gfx::Color::black(), { 46, 46 }),
            "3 hours ago", fnd::URL::parse(server.url("/p/LB1")));
    }

    // The page shown without animation in an overlay over the screen of a device of that kind.
    void show(const std::shared_ptr<CRVNFeedModalInstagramView>& postPage, fnd::UserInterfaceIdiom idiom)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        const gfx::Rect screen = idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
        window = ui::Window::create(screen);
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        owner->root = root;
        overlay = CRVNModalController::create(root->view());
        overlay->setDelegate(owner);
        overlay->presentModalWithScreenPosition({ 0, 0 }, postPage, "INSTAGRAM", presenter, false);
        window->layoutIfNeeded();
        window->layoutIfNeeded();
    }

    // Lets the photo arrive (or fail) and lays the window out again.
    void settle(const std::shared_ptr<CRVNFeedModalInstagramView>& postPage)
    {
        loop.runUntil([&] { return postPage->photoView()->image() != nullptr; }, std::chrono::seconds(5));
        loop.runUntilIdle();
        window->layoutIfNeeded();
        window->layoutIfNeeded();
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<CRVNModalController> overlay;
    std::shared_ptr<InstagramPageOwner> owner = std::make_shared<InstagramPageOwner>();
    std::shared_ptr<int> presenter = std::make_shared<int>(1);
    ui::TestDriver driver;
};

TEST_F(InstagramPageTest, ThePhotoSpansThePageAtItsOwnShapeAboveTheAuthorCaptionAndFooter)
{
    auto postPage = page();
    show(postPage, fnd::UserInterfaceIdiom::Phone);
    EXPECT_FALSE(postPage->photoHeightConstraint()) << "no height rule before the photo";
    settle(postPage);
    ASSERT_TRUE(postPage->photoView()->image());

    EXPECT_EQ(postPage->instagramHandlerLabel()->text(), "lanternbay");
    EXPECT_EQ(postPage->footerLabel()->text(), "Follow lanternbay");
    EXPECT_EQ(postPage->footerButton()->titleLabel()->text(), "OPEN");
    EXPECT_EQ(postPage->footerLine()->backgroundColor(), gfx::Color::rgb255(205, 205, 205));
    const auto caption = postPage->descriptionLabel()->attributedText();
    EXPECT_EQ(caption.string(), "The lamp room at dusk, polished for the season three premiere on Thursday night.");
    EXPECT_EQ(caption.attributesAtIndex(0).paragraphStyle.value_or(gfx::ParagraphStyle {}).lineSpacing, 3);
    // The profile picture and the time are there, hidden; so is the share button.
    EXPECT_TRUE(postPage->profilePhotoView()->isHidden());
    EXPECT_TRUE(postPage->profilePhotoView()->image());
    EXPECT_DOUBLE_EQ(postPage->profilePhotoView()->layer().cornerRadius(), 10);
    EXPECT_TRUE(postPage->postTimeLabel()->isHidden());
    EXPECT_EQ(postPage->postTimeLabel()->text(), "3 HOURS AGO");
    EXPECT_TRUE(postPage->shareButton()->isHidden());
    EXPECT_DOUBLE_EQ(postPage->maxTabletModalWidthPercentage(), 0.488);
    EXPECT_FALSE(postPage->modalFooter());

    // On a phone the content spans the page, 30 narrower than the screen; the 1080 x 1350 photo
    // spans it at its own shape.
    const auto& container = postPage->modalContainerView();
    ASSERT_DOUBLE_EQ(postPage->frame().width(), 345);
    EXPECT_DOUBLE_EQ(container->frame().width(), 345);
    ASSERT_TRUE(postPage->photoHeightConstraint());
    EXPECT_DOUBLE_EQ(postPage->photoHeightConstraint()->multiplier(), 1.25);
    const auto photo = postPage->photoView()->frame();
    EXPECT_EQ(photo.origin, (gfx::Point { 0, 0 }));
    EXPECT_DOUBLE_EQ(photo.width(), 345);
    // Frames fall on whole points.
    EXPECT_NEAR(photo.height(), 431.25, 0.5);
    // The hidden profile picture takes no width: the name starts 20 in and ends beside the share
    // button's place, 47 from the right.
    EXPECT_DOUBLE_EQ(postPage->profilePhotoView()->frame().width(), 0);
    const auto name = postPage->instagramHandlerLabel()->frame();
    EXPECT_DOUBLE_EQ(name.minX(), 20);
    EXPECT_DOUBLE_EQ(name.maxX(), 345 - 47);
    EXPECT_DOUBLE_EQ(name.minY(), photo.maxY() + 20);
    const auto text = postPage->descriptionLabel()->frame();
    EXPECT_DOUBLE_EQ(text.minX(), 20);
    EXPECT_DOUBLE_EQ(text.maxX(), 345 - 20);
    EXPECT_DOUBLE_EQ(text.minY(), name.maxY() + 8);
    EXPECT_GT(text.height(), postPage->descriptionLabel()->font().lineHeight()) << "the caption wraps at the page's width";
    EXPECT_DOUBLE_EQ(container->frame().height(), photo.height() + 20 + name.height() + 8 + text.height() + 24 + 1 + 20 + 13 + 20);
    EXPECT_DOUBLE_EQ(postPage->frame().height(), container->frame().height());
    EXPECT_DOUBLE_EQ(postPage->footerButton()->frame().maxX(), 345 - 20);
    EXPECT_DOUBLE_EQ(postPage->instagramIconView()->frame().maxY(), container->frame().height() - 20);
    EXPECT_DOUBLE_EQ(postPage->footerLabel()->frame().minX(), 20 + 15 + 10);
}

// A photo that does not come (or no photo at all) gets no height rule; the rest of the page lays
// out from the top, and a missing caption is an empty one.
TEST_F(InstagramPageTest, WithoutItsPhotoThePageLaysOutTheRest)
{
    const struct {
        const char* name;
        std::optional<std::string> photoPath;
    } cases[] = { { "photo not found", "/photos/missing.png" }, { "no photo", std::nullopt } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto postPage = page(c.photoPath, std::nullopt);
        show(postPage, fnd::UserInterfaceIdiom::Phone);
        settle(postPage);
        EXPECT_FALSE(postPage->photoView()->image());
        EXPECT_FALSE(postPage->photoHeightConstraint());
        EXPECT_EQ(postPage->descriptionLabel()->attributedText().string(), "");
        const auto name = postPage->instagramHandlerLabel()->frame();
        EXPECT_DOUBLE_EQ(postPage->photoView()->frame().height(), 0);
        EXPECT_DOUBLE_EQ(name.minY(), 20);
        EXPECT_DOUBLE_EQ(postPage->modalContainerView()->frame().height(), 20 + name.height() + 8 + 24 + 1 + 20 + 13 + 20);
    }
}

TEST_F(InstagramPageTest, OnATabletTheContentIsCentredAtHalfThePageAndThePhotoFollowsItsWidth)
{
    auto postPage = page();
    show(postPage, fnd::UserInterfaceIdiom::Pad);
    settle(postPage);
    const double width = postPage->frame().width();
    ASSERT_DOUBLE_EQ(width, 1024 - 30);
    const auto content = postPage->modalContainerView()->frame();
    // Frames fall on whole points.
    EXPECT_NEAR(content.width(), width * 0.488, 0.5);
    EXPECT_NEAR(content.minX(), (width - content.width()) / 2, 0.5);
    EXPECT_NEAR(postPage->photoView()->frame().height(), content.width() * 1.25, 0.5);
}

// "OPEN" builds the browser once and offers it again while it is open; its close button dismisses
// and forgets it, so that the next "OPEN" builds a new one for the same post.
TEST_F(InstagramPageTest, OpenShowsThePostsPageInABrowserThatItsCloseButtonForgets)
{
    auto postPage = page();
    show(postPage, fnd::UserInterfaceIdiom::Phone);
    settle(postPage);
    const size_t before = server.requestCount();
    ASSERT_TRUE(driver.tapViewWithText("OPEN")) << driver.lastError();
    ASSERT_EQ(owner->offered.size(), 1u);
    const auto first = postPage->navWebViewController();
    ASSERT_TRUE(first);
    EXPECT_EQ(owner->offered[0], first);
    EXPECT_EQ(first->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    ASSERT_TRUE(std::dynamic_pointer_cast<CRVNWebViewController>(first->topViewController()));
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() > before; }, std::chrono::seconds(5)));
    EXPECT_EQ(server.requests()[before].path, "/p/LB1");

    postPage->didClickOnFooterButton();
    ASSERT_EQ(owner->offered.size(), 2u);
    EXPECT_EQ(owner->offered[1], first) << "the same browser is offered again";

    loop.runFor(1.0);
    ASSERT_EQ(root->presentedViewController(), first);
    ASSERT_TRUE(driver.tapViewWithText("CLOSE")) << driver.lastError();
    EXPECT_FALSE(postPage->navWebViewController());
    loop.runFor(1.0);
    EXPECT_FALSE(root->presentedViewController());

    postPage->didClickOnFooterButton();
    ASSERT_EQ(owner->offered.size(), 3u);
    ASSERT_TRUE(postPage->navWebViewController());
    EXPECT_NE(postPage->navWebViewController(), first);
}

} // namespace
