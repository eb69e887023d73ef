/*
 * Checks how an image view gets its picture through the download manager, using a local HTTP
 * server and a run loop driven by hand. A request either reads a cached file (at once without a
 * callback, later on the loop with one) or downloads the image, waits for the cache's announcement
 * and fades it in. Only the latest request of a view counts, so several tests start one and
 * replace it before running the loop. Nothing asynchronous arrives until the loop runs, which is
 * why state is checked both before and after runUntilIdle. Observer and request counts show that
 * waiting ends and that the cache was really used.
 */
#include "util/ImageCacheTestSupport.h"
#include "support/TestHttpServer.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "util/CRVNDownloadManager.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using qmtest::TestHttpReply;
using ui::ViewAnimation;

const gfx::Color kRed = gfx::Color::red_();
const gfx::Color kBlue = gfx::Color::rgba(0, 0, 1);

// One pixel is enough because the served pictures are filled with a single colour. A view without
// an image shows no colour.
bool shows(const ui::ImageView& view, gfx::Color color)
{
    return view.image() && view.image()->pixelAt(0, 0) == color;
}

class CachedImageViewTest : public qmtest::ImageCacheTest {
protected:
    void SetUp() override
    {
        // The animation engine is shared by the process, so a fade left over from another test
        // would disturb the alpha checks.
        ui::AnimationEngine::shared().reset();
        server.reply("GET", "/red.png", TestHttpReply::text(qmtest::pngBody(kRed), "image/png"));
        server.reply("GET", "/blue.png", TestHttpReply::text(qmtest::pngBody(kBlue), "image/png"));
    }
    void TearDown() override
    {
        // The views' wishes are kept process-wide: one still waiting for an image that never came
        // stops waiting as it goes, so that no observation of it outlives the test.
        if (view)
            crvn_image_view::useCachedImage(view, std::nullopt);
        ui::AnimationEngine::shared().reset();
    }

    std::optional<fnd::URL> url(std::string_view path) const { return fnd::URL::parse(server.url(path)); }
    // Puts an image into the cache before the test proper; this costs one server request, which
    // the request counts below include. A failed assertion in here only leaves this helper, not
    // the calling test.
    void cacheAhead(std::string_view path)
    {
        cache.downloadURL(url(path));
        ASSERT_TRUE(loop.runUntilIdle());
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    CRVNDownloadManager& cache = CRVNDownloadManager::sharedDownloadManager();
    std::shared_ptr<ui::ImageView> view = ui::ImageView::create({ 0, 0, 40, 40 });
    // These hold strong references, so a recorded image stays alive until the list is cleared,
    // even when no view shows it.
    std::vector<std::shared_ptr<gfx::Image>> callbacks;
    crvn_image_view::SuccessBlock recordCallback = [this](const std::shared_ptr<gfx::Image>& image) { callbacks.push_back(image); };
};

TEST_F(CachedImageViewTest, AnUncachedImageIsDownloadedSetAndFadedBackToTheViewsAlpha)
{
    view->setImage(gfx::Image::imageWithColor(gfx::Color::black(), { 1, 1 }));
    view->setAlpha(0.8);
    // Taken before the request, as other parts of the process may be observing too; only a return
    // to this number matters.
    const auto observersBefore = fnd::NotificationCenter::defaultCenter().observerCount();

    crvn_image_view::useCachedImage(view, url("/red.png"), recordCallback);
    EXPECT_FALSE(view->image()) << "cleared while the image is on its way";
    EXPECT_EQ(crvn_image_view::downloadURL(*view), url("/red.png"));
    ASSERT_TRUE(loop.runUntilIdle());

    EXPECT_TRUE(shows(*view, kRed));
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0], view->image());
    EXPECT_EQ(fnd::NotificationCenter::defaultCenter().observerCount(), observersBefore) << "stopped observing";
    // Alpha is kept in single precision, as layers keep their opacity.
    EXPECT_FLOAT_EQ(view->alpha(), 0.8);
    // The view's own alpha is already at its final 0.8 while the alpha on screen starts from 0.
    EXPECT_EQ(ViewAnimation::presentationAlpha(*view), 0);
    loop.runFor(0.2);
    // Halfway through the 0.4 second fade the alpha on screen is half of the target: 0.8 / 2 =
    // 0.4.
    EXPECT_FLOAT_EQ(ViewAnimation::presentationAlpha(*view), 0.4);
    loop.runFor(0.2);
    EXPECT_FALSE(ViewAnimation::hasAnimations(*view));
    EXPECT_FLOAT_EQ(ViewAnimation::presentationAlpha(*view), 0.8);
}

TEST_F(CachedImageViewTest, ACachedImageIsReadAndSetWithoutAFade)
{
    cacheAhead("/red.png");

    // The query is no part of the cache key: the file stored for /red.png serves this URL as well.
    crvn_image_view::useCachedImage(view, url("/red.png?w=40"), recordCallback);
    // With a callback the file is not read during the call, so the view stays empty until the loop
    // runs.
    EXPECT_FALSE(view->image());
    ASSERT_TRUE(loop.runUntilIdle());
    // The picture is decoded when it is first drawn, not before: a view never on screen costs its
    // compressed bytes only.
    ASSERT_TRUE(view->image());
    // Must come before anything that looks at pixels, since drawing the view or reading a pixel
    // decodes the picture.
    EXPECT_FALSE(view->image()->isDecoded());
    EXPECT_EQ(ui::ViewRenderer::imageOfView(*view, 1)->pixelAt(20, 20), kRed);
    EXPECT_TRUE(view->image()->isDecoded());
    EXPECT_TRUE(shows(*view, kRed));
    EXPECT_EQ(callbacks, std::vector<std::shared_ptr<gfx::Image>> { view->image() });
    EXPECT_FALSE(ViewAnimation::hasAnimations(*view));

    // Without a callback the file is read at once.
    auto other = ui::ImageView::create();
    crvn_image_view::useCachedImage(other, url("/red.png"));
    EXPECT_TRUE(shows(*other, kRed));
    // The one request is that of cacheAhead; neither view went to the server.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(CachedImageViewTest, WithoutAURLTheViewIsClearedAndNothingElseHappens)
{
    // The lambda is called on the spot, just to build a reply with a delay. The delay keeps the
    // download under way while the view's request is replaced.
    server.reply("GET", "/slow.png", [] {
        auto reply = TestHttpReply::text(qmtest::pngBody(kRed), "image/png");
        reply.delay = std::chrono::milliseconds(50);
        return reply;
    }());
    bool slowCallbackRan = false;
    crvn_image_view::useCachedImage(view, url("/slow.png"), [&](const auto&) { slowCallbackRan = true; });

    // This replaces the slow request. A callback passed along with no URL is not run either, as
    // the empty list shows below.
    crvn_image_view::useCachedImage(view, std::nullopt, recordCallback);
    EXPECT_FALSE(view->image());
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(view->image()) << "the earlier request no longer counts";
    EXPECT_FALSE(slowCallbackRan);
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(CachedImageViewTest, AReusedViewNeverShowsTheImageOfItsPreviousURL)
{
    // A cached read that finishes after the view moved on to an image that never comes.
    server.reply("GET", "/missing.png", TestHttpReply::text("not found", "text/plain", 404));
    cacheAhead("/red.png");
    // The read is already under way when the next line replaces it, so its result has to be
    // dropped on arrival. The 404 then leaves the view empty, where a late red picture would show.
    crvn_image_view::useCachedImage(view, url("/red.png"), [](const auto&) { ADD_FAILURE() << "callback of the old URL"; });
    crvn_image_view::useCachedImage(view, url("/missing.png"), recordCallback);
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(view->image());
    EXPECT_TRUE(callbacks.empty());

    // A download that finishes after the view took a cached image.
    auto reused = ui::ImageView::create();
    server.reply("GET", "/slow.png", [] {
        auto reply = TestHttpReply::text(qmtest::pngBody(kRed), "image/png");
        reply.delay = std::chrono::milliseconds(100);
        return reply;
    }());
    cacheAhead("/blue.png");
    crvn_image_view::useCachedImage(reused, url("/slow.png"), [](const auto&) { ADD_FAILURE() << "callback of the old URL"; });
    crvn_image_view::useCachedImage(reused, url("/blue.png"), recordCallback);
    ASSERT_TRUE(loop.runUntilIdle());
    // Guards the test itself: had the slow download not finished, the view could not have been
    // overwritten and the checks below would prove nothing.
    EXPECT_TRUE(cache.urlPath(url("/slow.png"))) << "the old download did finish";
    EXPECT_TRUE(shows(*reused, kBlue));
    EXPECT_EQ(callbacks.size(), 1u);
}

TEST_F(CachedImageViewTest, TwoViewsAskingForOneUncachedImageBothGetIt)
{
    auto second = ui::ImageView::create();
    const auto observersBefore = fnd::NotificationCenter::defaultCenter().observerCount();
    crvn_image_view::useCachedImage(view, url("/red.png"), recordCallback);
    crvn_image_view::useCachedImage(second, url("/red.png"), recordCallback);
    ASSERT_TRUE(loop.runUntilIdle());
    // Requests for the same URL are not merged: each view starts its own download.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(shows(*view, kRed));
    EXPECT_TRUE(shows(*second, kRed));
    EXPECT_EQ(callbacks.size(), 2u);
    EXPECT_EQ(fnd::NotificationCenter::defaultCenter().observerCount(), observersBefore);
}

TEST_F(CachedImageViewTest, AnUnreadableCachedFileIsDroppedAndDownloadedAgain)
{
    cacheAhead("/red.png");
    // Deletes the file behind the cache's back. Its index still lists the URL, so the next request
    // takes the cached path and fails at reading.
    std::filesystem::remove(*cache.urlPath(url("/red.png")));
    qmtest::LogLines log;

    crvn_image_view::useCachedImage(view, url("/red.png"), recordCallback);
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(log.countContaining("Failed loading cache image data: "), 1u);
    EXPECT_EQ(log.countContaining("Now trying to download the image again"), 1u);
    // One request from cacheAhead and one from the new download after the failed read.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(shows(*view, kRed));
    EXPECT_EQ(callbacks.size(), 1u);
    EXPECT_TRUE(ViewAnimation::isAnimating(*view, ViewAnimation::Property::Alpha)) << "fresh downloads fade in";
}

TEST_F(CachedImageViewTest, AFileThatIsNotAnImageGivesNoImageButTheCallbackRuns)
{
    // A cached file damaged on disk after it was stored.
    cacheAhead("/red.png");
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the view asks for them.
    std::ofstream(*cache.urlPath(url("/red.png")), std::ios::binary | std::ios::trunc) << "hello";
    crvn_image_view::useCachedImage(view, url("/red.png"), recordCallback);
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(view->image());
    // The callback runs once, with null. Unlike a file that cannot be read, one that reads but
    // does not decode is not downloaded again, or the red picture would show.
    EXPECT_EQ(callbacks, std::vector<std::shared_ptr<gfx::Image>> { nullptr });
}

TEST_F(CachedImageViewTest, ADownloadThatIsNotAnImageIsNotStoredAndTheViewWaitsAsForAFailedDownload)
{
    server.reply("GET", "/text.png", TestHttpReply::text("hello", "image/png"));
    crvn_image_view::useCachedImage(view, url("/text.png"), recordCallback);
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(view->image());
    // Nothing is stored, so the next request for this URL will go to the server again.
    EXPECT_FALSE(cache.urlPath(url("/text.png")));
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(CachedImageViewTest, AViewThatGoesAwayIsNoLongerServed)
{
    server.reply("GET", "/slow.png", [] {
        auto reply = TestHttpReply::text(qmtest::pngBody(kRed), "image/png");
        reply.delay = std::chrono::milliseconds(50);
        return reply;
    }());
    const auto observersBefore = fnd::NotificationCenter::defaultCenter().observerCount();
    crvn_image_view::useCachedImage(view, url("/slow.png"), recordCallback);
    // Drops the last strong reference while the download is under way. A pending request must
    // therefore not own its view, or the callback would still run.
    view.reset();

    ASSERT_TRUE(loop.runUntilIdle());
    // The download does not depend on the view: it completes and is cached for later use.
    EXPECT_TRUE(cache.urlPath(url("/slow.png")));
    EXPECT_TRUE(callbacks.empty());
    EXPECT_EQ(fnd::NotificationCenter::defaultCenter().observerCount(), observersBefore);
}

} // namespace

// Views showing one picture at once share one decoded image, whichever way each got it (read at
// once, read on a worker, downloaded); another picture is an image of its own, and a picture no
// view shows any more is not kept: the next view decodes it again.
TEST_F(CachedImageViewTest, ViewsShowingOnePictureShareOneDecodedImage)
{
    cacheAhead("/red.png");
    // Without a callback the picture is there when the call returns; the next view passes one and
    // so takes the deferred read.
    crvn_image_view::useCachedImage(view, url("/red.png"));
    ASSERT_TRUE(shows(*view, kRed));
    auto alsoRed = ui::ImageView::create();
    crvn_image_view::useCachedImage(alsoRed, url("/red.png"), recordCallback);
    ASSERT_TRUE(loop.runUntilIdle());
    // Compares pointers, not pixels: both views hold the same object.
    EXPECT_EQ(alsoRed->image(), view->image());
    auto downloaded = ui::ImageView::create();
    server.reply("GET", "/red-again.png", TestHttpReply::text(qmtest::pngBody(kRed), "image/png"));
    crvn_image_view::useCachedImage(downloaded, url("/red-again.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    // A different URL with the same bytes still gives the same object, so sharing goes by the
    // picture's content and not by its address.
    EXPECT_EQ(downloaded->image(), view->image());

    auto blue = ui::ImageView::create();
    crvn_image_view::useCachedImage(blue, url("/blue.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_TRUE(shows(*blue, kBlue));
    EXPECT_NE(blue->image(), view->image());

    // A weak reference, so that the test can watch the image without keeping it alive.
    std::weak_ptr<gfx::Image> red = view->image();
    for (const auto& holder : { view, alsoRed, downloaded })
        holder->setImage(nullptr);
    // The callback of the second view recorded the shared image here; without clearing the list
    // that reference would keep it alive and the next check would fail.
    callbacks.clear();
    EXPECT_TRUE(red.expired()) << "kept after no view shows it";
    auto later = ui::ImageView::create();
    crvn_image_view::useCachedImage(later, url("/red.png"));
    // The cached file is still there, so the picture is read and decoded anew without running the
    // loop.
    EXPECT_TRUE(shows(*later, kRed));
}
