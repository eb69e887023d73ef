// The hero page: its 16:9 picture on phones and tablets, the lock badge for shows and collections
// only, the preview clip's states against the local services' clips served in the test process,
// and the page with a two-line underlined title and a badge against reference renderings.
#include "home/CRVNHomeHeroView.h"

#include "content/QMFeedItem.h"
#include "platform/av/PlayerItem.h"
#include "platform/av/StreamServer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"
#include "support/TestHttpServer.h"
#include "tools/local_services/PlaceholderImage.h"
#include "util/CRVNDownloadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using nlohmann::json;

namespace {

std::shared_ptr<QMFeedItem> feedItem(const std::string& type, json content, json extra = json::object())
{
    json entry = { { "id", "featured" }, { "type", type }, { "display_label", "New episodes" }, { "content", std::move(content) } };
    entry.update(extra);
    return std::make_shared<QMFeedItem>(entry);
}

class HomeHeroViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::AnimationEngine::shared().reset();
    }
    void TearDown() override
    {
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    static std::shared_ptr<CRVNHomeHeroView> makePage(gfx::Size size)
    {
        auto page = CRVNHomeHeroView::create(nullptr);
        page->setFrame({ 0, 0, size.width, size.height });
        page->layoutIfNeeded();
        return page;
    }

    fnd::testing::ManualRunLoop loop;
};

} // namespace

TEST_F(HomeHeroViewTest, PictureAndClipAreSixteenByNineAsWideAsATabletPageOrAsTallAsAPhonePage)
{
    const struct {
        fnd::UserInterfaceIdiom idiom;
        gfx::Size page;
        gfx::Size picture;
    } cases[] = {
        { fnd::UserInterfaceIdiom::Phone, { 375, 667 }, { 667 * CRVNHomeHeroView::kWidthPerHeight, 667 } },
        { fnd::UserInterfaceIdiom::Pad, { 1024, 768 }, { 1024, 576 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.width);
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto page = makePage(c.page);
        for (const auto& view : { std::static_pointer_cast<ui::View>(page->backgroundImage()), std::static_pointer_cast<ui::View>(page->previewPlayerView()) }) {
            const auto frame = view->frame();
            EXPECT_NEAR(frame.width(), c.picture.width, 0.5);
            EXPECT_NEAR(frame.height(), c.picture.height, 0.5);
            EXPECT_NEAR(frame.midX(), c.page.width / 2, 0.5);
            EXPECT_NEAR(frame.midY(), c.page.height / 2, 0.5);
        }
        EXPECT_TRUE(page->clipsToBounds());
        EXPECT_EQ(page->opaquenessView()->frame(), page->bounds());
        EXPECT_FLOAT_EQ(page->opaquenessView()->alpha(), 0.15f);
        EXPECT_DOUBLE_EQ(page->fadeMaskView()->alpha(), 0);
        // Bottom to top: clip, picture, veil, overlay, mask.
        const std::vector<std::shared_ptr<ui::View>> stack { page->previewPlayerView(), page->backgroundImage(), page->opaquenessView(),
            page->infoView(), page->fadeMaskView() };
        EXPECT_EQ(page->subviews(), stack);
    }
}

TEST_F(HomeHeroViewTest, OnlyAShowOrACollectionItselfIsLockedByItsAccessLevel)
{
    const struct {
        const char* type;
        const char* accessLevel;
        bool locked;
    } cases[] = {
        { "Show", "1", true },
        { "Show", "YES", true }, // the text's truth value
        { "Show", "0", false },
        { "Collection", "1", true },
        { "Movie", "1", false },
        { "Episode", "1", false },
        { "promo", "1", false },
    };
    auto page = makePage({ 375, 667 });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.accessLevel);
        page->updateHeroInfoWithFeedItem(feedItem(c.type, { { "id", "x" }, { "name", "Wolves" }, { "accesslevel", c.accessLevel } }));
        EXPECT_EQ(page->infoView()->locked(), c.locked);
        EXPECT_EQ(page->infoView()->lockViewHidden(), !c.locked);
        EXPECT_EQ(page->infoView()->lockView()->isHidden(), !c.locked);
        EXPECT_EQ(page->description(), "Wolves");
        EXPECT_EQ(page->infoView()->violatorLabel()->text(), "NEW EPISODES");
    }
    // No item empties the page.
    page->updateHeroInfoWithFeedItem(nullptr);
    EXPECT_EQ(page->description(), "");
    EXPECT_EQ(page->model(), nullptr);
    EXPECT_TRUE(page->infoView()->lockView()->isHidden());
}

namespace {

class HomeHeroClipTest : public HomeHeroViewTest {
protected:
    std::shared_ptr<QMFeedItem> itemWithClip(const std::string& clip)
    {
        return feedItem("Show", { { "id", clip }, { "name", clip } }, { { "feature_video", server.url("/clips/" + clip + ".ts") } });
    }
    // A clip is made by the local services when first asked for, which takes a busy machine a while:
    // the real time allowed for it is generous, the clock's is not.
    bool runUntil(const std::function<bool()>& done) { return loop.loop().runUntil(done, std::chrono::seconds(30), std::chrono::seconds(120)); }
    bool runUntilStatus(const CRVNVideoPlayerView& player, CRVNVideoPlayerViewStatus status)
    {
        return runUntil([&] { return player.status() == status; });
    }
    size_t requestsFor(const std::string& clip) const
    {
        auto paths = server.paths();
        return static_cast<size_t>(std::count(paths.begin(), paths.end(), "/clips/" + clip + ".ts"));
    }
    std::string cachedFileURL(const std::shared_ptr<CRVNHomeHeroView>& page) const
    {
        auto path = CRVNDownloadManager::sharedDownloadManager().urlPath(page->videoURL());
        return path ? CRVNVideoPlayerView::fileURLString(*path) : std::string();
    }
    static std::string playingURL(const CRVNVideoPlayerView& player) { return player.playerItem()->asset()->url(); }

    avtest::StreamServer server;
};

} // namespace

TEST_F(HomeHeroClipTest, ClipLoadsPlaysOnceLoadedFadesThePicturePausesAndStopsForANewItem)
{
    auto page = makePage({ 375, 667 });
    const auto& player = *page->previewPlayerView();
    const auto& picture = page->backgroundImage();

    // No clip: nothing happens.
    page->updateHeroInfoWithFeedItem(feedItem("Show", { { "id", "x" }, { "name", "Still" } }));
    page->playVideoIfNeeded();
    EXPECT_EQ(player.status(), CRVNVideoPlayerViewStatusIdle);

    // Idle: the clip is downloaded into the file cache, then loaded, muted and looping.
    page->updateHeroInfoWithFeedItem(itemWithClip("lantern-bay-preview"));
    page->playVideoIfNeeded();
    EXPECT_TRUE(player.loop());
    EXPECT_TRUE(player.muted());
    ASSERT_TRUE(runUntilStatus(player, CRVNVideoPlayerViewStatusLoading));
    // Loading: only noted.
    page->playVideoIfNeeded();
    EXPECT_TRUE(page->shouldPlayOnceLoaded());
    EXPECT_EQ(player.status(), CRVNVideoPlayerViewStatusLoading);
    // Loaded: the player holds the cached file, so the picture fades over 0.3 s and the clip plays.
    ASSERT_TRUE(runUntilStatus(player, CRVNVideoPlayerViewStatusPlaying));
    EXPECT_EQ(requestsFor("lantern-bay-preview"), 1u);
    EXPECT_EQ(playingURL(player), cachedFileURL(page));
    EXPECT_FALSE(player.isHidden());
    avtest::advanceClock(loop, 0.15);
    EXPECT_GT(picture->alpha(), 0.05);
    EXPECT_LT(picture->alpha(), 0.95);
    avtest::advanceClock(loop, 0.15);
    EXPECT_DOUBLE_EQ(picture->alpha(), 0);
    avtest::advanceClock(loop, 1);
    EXPECT_GT(player.currentTime(), 1);

    // Pause acts only while playing: the picture comes back at once and the player hides.
    page->pauseVideoIfNeeded();
    EXPECT_EQ(player.status(), CRVNVideoPlayerViewStatusPaused);
    EXPECT_DOUBLE_EQ(picture->alpha(), 1);
    EXPECT_TRUE(player.isHidden());
    EXPECT_FALSE(page->shouldPlayOnceLoaded());
    picture->setAlpha(0.4);
    page->pauseVideoIfNeeded();
    EXPECT_FLOAT_EQ(picture->alpha(), 0.4f);

    // Paused with the same file: plays again, fading from where the picture is.
    page->playVideoIfNeeded();
    EXPECT_EQ(player.status(), CRVNVideoPlayerViewStatusPlaying);
    EXPECT_FALSE(player.isHidden());
    avtest::advanceClock(loop, 0.3);
    EXPECT_DOUBLE_EQ(picture->alpha(), 0);

    // A new item stops the old clip before anything else.
    page->updateHeroInfoWithFeedItem(itemWithClip("copper-and-thistle-preview"));
    EXPECT_EQ(player.status(), CRVNVideoPlayerViewStatusStopped);
    EXPECT_FALSE(page->shouldPlayOnceLoaded());
    EXPECT_EQ(player.player()->rate(), 0);
    page->playVideoIfNeeded();
    ASSERT_TRUE(runUntilStatus(player, CRVNVideoPlayerViewStatusPlaying));
    EXPECT_EQ(playingURL(player), cachedFileURL(page));
}

// A preview clip delivered as an MP4 is kept by the file cache and plays from it like a transport
// stream's.
TEST_F(HomeHeroClipTest, AnMP4PreviewClipPlaysFromTheCache)
{
    auto page = makePage({ 375, 667 });
    const auto& player = *page->previewPlayerView();
    page->updateHeroInfoWithFeedItem(
        feedItem("Show", { { "id", "c" }, { "name", "c" } }, { { "feature_video", server.url("/clips/copper-and-thistle-preview.mp4") } }));
    page->playVideoIfNeeded();
    ASSERT_TRUE(runUntilStatus(player, CRVNVideoPlayerViewStatusPlaying));
    EXPECT_EQ(playingURL(player), cachedFileURL(page));
    avtest::advanceClock(loop, 1.5);
    EXPECT_GT(player.currentTime(), 1);
    EXPECT_TRUE(player.player()->pictureAtCurrentTime());
}

TEST_F(HomeHeroClipTest, APlayerHoldingAnotherFileLoadsThePagesOwnClip)
{
    auto page = makePage({ 375, 667 });
    const auto& player = page->previewPlayerView();
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    const auto other = fnd::URL::parse(server.url("/clips/copper-and-thistle-preview.ts"));
    cache.downloadURL(other);
    ASSERT_TRUE(runUntil([&] { return cache.urlPath(other).has_value(); }));
    const std::string otherFile = CRVNVideoPlayerView::fileURLString(*cache.urlPath(other));
    page->updateHeroInfoWithFeedItem(itemWithClip("lantern-bay-preview"));
    page->playVideoIfNeeded();
    ASSERT_TRUE(runUntilStatus(*player, CRVNVideoPlayerViewStatusPlaying));
    const std::string own = cachedFileURL(page);

    // Someone else loads another clip and pauses: asked to play, the page finds a file that is not
    // its clip's and loads its own from the cache. (The other file's turn can be short: the page's
    // own load may end within the same turn of the loop, so it is heard as it loads.)
    std::vector<std::string> loaded;
    auto loads = fnd::NotificationCenter::defaultCenter().addObserverForName(CRVNVideoPlayerView::kVideoLoadedNotification, player.get(),
        [&](const fnd::Notification&) { loaded.push_back(player->playerItem() ? playingURL(*player) : std::string()); });
    player->loadAsset(otherFile);
    player->pause();
    ASSERT_TRUE(runUntil([&] { return player->status() == CRVNVideoPlayerViewStatusPlaying && playingURL(*player) == own; }));
    EXPECT_EQ(loaded, (std::vector<std::string> { otherFile, own }));
    EXPECT_EQ(requestsFor("lantern-bay-preview"), 1u);
}

// A page with a locked show, a violator and a title on two underlined lines, signed out, on a phone
// and a tablet, against reference renderings (QM_UPDATE_SNAPSHOTS=1 rewrites them).
TEST_F(HomeHeroViewTest, APageWithATwoLineUnderlinedTitleAndABadgeMatchesItsReferences)
{
    qmtest::TestHttpServer images;
    for (const char* name : { "feature.png", "feature@2x.png", "feature@3x.png" }) {
        const std::string path = std::string("/featured/lantern-bay/") + name;
        images.reply("GET", path, qmtest::TestHttpReply::text(qmlocal::placeholderPNG(path).value(), "image/png"));
    }
    const struct {
        const char* device;
        fnd::UserInterfaceIdiom idiom;
        gfx::Size size;
        const char* title;
    } cases[] = {
        { "phone", fnd::UserInterfaceIdiom::Phone, { 375, 667 }, "Lantern Bay Nights Return" },
        { "tablet", fnd::UserInterfaceIdiom::Pad, { 1024, 768 }, "Lantern Bay: Nights on the Old Harbour" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto window = ui::Window::create({ 0, 0, c.size.width, c.size.height });
        auto page = CRVNHomeHeroView::create(nullptr);
        page->setFrame(window->bounds());
        window->addSubview(page);
        window->layoutIfNeeded();
        page->updateHeroInfoWithFeedItem(feedItem("Show", { { "id", "lantern-bay" }, { "name", c.title }, { "accesslevel", "1" } },
            { { "feature_image",
                { { "v1x", images.url("/featured/lantern-bay/feature.png") }, { "v2x", images.url("/featured/lantern-bay/feature@2x.png") },
                    { "v3x", images.url("/featured/lantern-bay/feature@3x.png") } } } }));
        page->updateLockViewForUserAuthenticated(false);
        ASSERT_TRUE(loop.runUntil([&] { return page->backgroundImage()->image() != nullptr; }, std::chrono::seconds(10)));
        loop.runFor(0.5); // the picture's and the badge's fades
        window->layoutIfNeeded();

        const auto& label = page->infoView()->titleView()->titleLabel();
        ASSERT_EQ(label->underlineRectsWithContainerRect(label->bounds(), gfx::Image::imageNamed("HomeHero-underline").get()).size(), 2u);
        // The label wraps at the width it was given, and is tall enough for both lines.
        EXPECT_DOUBLE_EQ(label->frame().width(), c.size.width);
        EXPECT_GT(label->frame().height(), 2 * label->singleLineHeightWithContainerSize(label->bounds().size) + 10);
        EXPECT_DOUBLE_EQ(page->infoView()->lockView()->alpha(), 1);
        const auto image = ui::ViewRenderer::imageOfView(*window, 1);
        qmtest::expectMatchesReferenceSnapshot(*image, std::string("tests/home/snapshots/home-hero-") + c.device + ".png");
    }
}
