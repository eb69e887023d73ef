// The player's overlays as a viewer sees them, on a phone held sideways and on a tablet, compared
// with the reference snapshots in tests/playback/snapshots (QM_UPDATE_SNAPSHOTS=1 writes them anew).
#include "playback/CRVNVideoPlayerAdsFooter.h"
#include "playback/CRVNVideoPlayerControlsLive.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"
#include "playback/CRVNVideoPlayerScrub.h"

#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/XmlDictionaryParser.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "support/TestHttpServer.h"

#include "playback/PlayerSnapshotTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture for tests that run on each device value. A test adds its overlays to the base class's
// window, lets the loop play out the fades where it starts them, and hands a name to
// expectSnapshot.
class CRVNVideoPlayerControlsSnapshotTest : public qmtest::PlayerSnapshotTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the lines below already use its window and screen().
        qmtest::PlayerSnapshotTest::SetUp();
        // The picture under the overlays: a dusk sky over a dark sea.
        video = ui::View::create(screen());
        video->setBackgroundColor(gfx::Color::rgb255(38, 52, 78));
        // The sea takes the lower 40 percent: on a screen 400 points high it starts at 240 and is
        // 160 high.
        auto sea = ui::View::create({ 0, screen().size.height * 0.6, screen().size.width, screen().size.height * 0.4 });
        sea->setBackgroundColor(gfx::Color::rgb255(16, 26, 40));
        video->addSubview(sea);
        // The picture enters the window before the test body runs, so overlays added later are
        // drawn over it.
        window->addSubview(video);
    }

    std::shared_ptr<ui::View> video;
};

TEST_P(CRVNVideoPlayerControlsSnapshotTest, LiveControlsInFullScreenWithATwoLineTitle)
{
    auto controls = CRVNVideoPlayerControlsLive::create();
    controls->setFrame(screen());
    window->addSubview(controls);
    // Full screen is needed here because the titles stay hidden in the reduced mode.
    controls->setControlsToFullScreenMode();
    controls->updateContentWithTitle("Lantern Bay", "The Keeper's Ledger");
    controls->showRating("TV-14");
    controls->showControls();
    // Half a second outlasts the fade-in but ends well before the controls and the rating badge
    // hide themselves after three seconds.
    loop.runFor(0.5);
    expectSnapshot("live-controls");
}

TEST_P(CRVNVideoPlayerControlsSnapshotTest, TheAdFooterInBothLooks)
{
    auto maximized = CRVNVideoPlayerAdsFooter::create();
    maximized->setFrame({ 0, screen().size.height - 60, screen().size.width, 60 });
    // Both footers get the same three values, so the two looks differ only in state and size.
    maximized->updateAdsBar(3, 2, 15.9);
    window->addSubview(maximized);

    // The small player beside the end slate, with its own footer.
    auto small = ui::View::create({ screen().size.width - 340, 20, 320, 180 });
    small->setBackgroundColor(gfx::Color::rgb255(70, 40, 60));
    auto minimized = CRVNVideoPlayerAdsFooter::create();
    // The frame is in the small player's own coordinates: 150 + 30 = 180 puts the footer on its
    // bottom edge.
    minimized->setFrame({ 0, 150, 320, 30 });
    minimized->setFooterToMinimizedState();
    minimized->updateAdsBar(3, 2, 15.9);
    small->addSubview(minimized);
    window->addSubview(small);
    loop.runFor(1);
    expectSnapshot("ad-footer");
}

TEST_P(CRVNVideoPlayerControlsSnapshotTest, TheScrubBarWithThreeMidRollMarkers)
{
    auto scrub = CRVNVideoPlayerScrub::create();
    scrub->setFrame({ 0, screen().size.height - 12, screen().size.width, 12 });
    // Against a duration of 1200 these times fall at a quarter, a half and three quarters of the
    // bar. The local variable keeps the list alive until the comparison is done.
    const auto middlePoints = std::make_shared<const std::vector<double>>(std::vector<double> { 300, 600, 900 });
    scrub->setDuration(1200);
    scrub->setMiddlePoints(middlePoints);
    // 0.4 of 1200 is 480, so the progress ends between the first two markers, at 300 and 600.
    scrub->setProgress(0.4f);
    window->addSubview(scrub);
    expectSnapshot("scrub-bar");
}

// On-demand controls in the reduced layout, 21:05 into a 44:30 episode.
std::shared_ptr<CRVNVideoPlayerControlsVideoOnDemand> onDemandControls(const gfx::Rect& screen)
{
    auto controls = CRVNVideoPlayerControlsVideoOnDemand::create();
    controls->setFrame(screen);
    // 44 x 60 + 30 = 2670 seconds and 21 x 60 + 5 = 1265 seconds, which puts the position between
    // the two mid-rolls at 600 and 1500.
    controls->setDuration(2670);
    controls->setCurrentTime(1265);
    // The mid-roll times belong to their owner (the player view); here the test keeps them.
    static const auto middlePoints = std::make_shared<const std::vector<double>>(std::vector<double> { 600, 1500 });
    // The list is static so that it outlives this function; an ordinary local would give up its
    // hold on return, while the controls are still in use.
    controls->updateScrubMiddlePoints(middlePoints);
    return controls;
}

TEST_P(CRVNVideoPlayerControlsSnapshotTest, OnDemandControlsSignedOutWithTheUnlockMessage)
{
    auto controls = onDemandControls(screen());
    window->addSubview(controls);
    auto show = std::make_shared<QMShow>();
    show->setName("Lantern Bay");
    auto season = std::make_shared<QMSeason>();
    std::vector<std::shared_ptr<QMVideo>> episodes;
    // One open episode and three locked ones, so the show is neither wholly free nor wholly
    // locked.
    for (const char* access : { "0", "1", "1", "1" }) {
        episodes.push_back(std::make_shared<QMVideo>());
        episodes.back()->setAccessLevel(access);
    }
    season->setEpisodes(episodes);
    show->setSeasons({ season });
    controls->setCurrentContent(show);
    controls->setUserIsNotAuthenticated();
    controls->showControls();
    loop.runFor(1);
    expectSnapshot("on-demand-controls-signed-out");
}

TEST_P(CRVNVideoPlayerControlsSnapshotTest, OnDemandControlsSignedInWithTheProviderLogo)
{
    // The provider's main logo: a light band with a dark stripe, 3:1.
    gfx::ImageContext canvas({ 60, 20 }, false, 2);
    canvas.context().setFillColor(gfx::Color::rgb255(235, 240, 245));
    // The band leaves 2 points clear above and below, and the stripe is centred in it: 6 to 54
    // across, 8 to 12 down.
    canvas.context().fillRect({ 0, 2, 60, 16 });
    canvas.context().setFillColor(gfx::Color::rgb255(20, 90, 160));
    canvas.context().fillRect({ 6, 8, 48, 4 });
    // The server is local to the whole test, so it is still there when the loop runs and the logo
    // is fetched.
    qmtest::TestHttpServer server;
    server.reply("GET", "/riverline-main.png", qmtest::TestHttpReply::text(canvas.image()->pngData().value(), "image/png"));
    auto reply = net::XmlDictionaryParser::parse("<distributors><distributor id=\"Riverline\"><name>Riverline Cable</name><thumbnails>"
                                                 "<thumbnail type=\"main\">"
        + server.url("/riverline-main.png") + "</thumbnail></thumbnails></distributor></distributors>");
    // A failed parse ends the test here, before any shared state has been changed.
    ASSERT_TRUE(reply.ok());
    CRVNDistributorsParser parser;
    auto& auth = CRVNAuth::sharedAuth();
    auth.setDistributorsModel(parser.parseDistributors(reply.value()));
    sdk::ProviderAuthenticationStandInAnswers answers;
    answers.authenticated = true;
    // The provider carries the same id as the distributor in the XML above, which ties the sign-in
    // to the logo.
    answers.selectedProvider = sdk::ProviderRecord { "Riverline", "Riverline Cable" };
    sdk::ProviderAuthenticationClient::setStandInAnswers(answers);

    auto controls = onDemandControls(screen());
    window->addSubview(controls);
    controls->setUserIsAuthenticated();
    controls->showControls();
    // The loop first runs until nothing is pending, which gives the logo's request time to finish;
    // the second after that is for the fades.
    ASSERT_TRUE(loop.runUntilIdle());
    loop.runFor(1);
    // The shared sign-in state is put back before the two checks below, since a failing ASSERT
    // returns at once and would leave it to later tests.
    sdk::ProviderAuthenticationClient::setStandInAnswers({});
    auth.setCableProviderDistributor(nullptr);
    auth.setDistributorsModel(nullptr);
    // These checks tell a missing logo view or an unloaded picture apart from a mere difference in
    // the drawing.
    ASSERT_TRUE(controls->providerWatermark()->providerImageView());
    ASSERT_TRUE(controls->providerWatermark()->providerImageView()->image());
    expectSnapshot("on-demand-controls-signed-in");
}

INSTANTIATE_TEST_SUITE_P(Devices, CRVNVideoPlayerControlsSnapshotTest, ::testing::Values(false, true), qmtest::playerSnapshotDeviceName);

} // namespace
