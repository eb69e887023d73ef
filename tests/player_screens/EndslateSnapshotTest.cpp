// The end slate's views together, as the on-demand screen places them: the header beside the small
// video and a row of three items below, against reference snapshots on phone and tablet.
#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNVideoOnDemandSlateFeaturedCell.h"
#include "player_screens/CRVNVideoOnDemandSlateHeader.h"
#include "player_screens/QMVideoOnDemandEndslateCell.h"
#include "playback/PlayerSnapshotTesting.h"
#include "util/CRVNAppFonts.h"

#include <gtest/gtest.h>

namespace {

// Builds the video behind one row item. Rating and feed type are fixed, so the three items differ
// only in what the caller passes in and in the resume records stored under their ids.
std::shared_ptr<QMVideo> makeVideo(const std::string& id, const std::string& name, const std::string& access, int64_t season,
    int64_t number)
{
    auto video = std::make_shared<QMVideo>();
    video->setName(name);
    video->setPartner_api_id(id);
    video->setAccessLevel(access);
    video->setTvRating("TV-14");
    video->setSeason_num(season);
    video->setNum(number);
    video->setType_for_feed("Episode");
    return video;
}

class EndslateSnapshotTest : public qmtest::PlayerSnapshotTest {
protected:
    EndslateSnapshotTest()
        : PlayerSnapshotTest("tests/player_screens/snapshots")
    {
    }
    void SetUp() override
    {
        PlayerSnapshotTest::SetUp();
        window->setBackgroundColor(gfx::Color::rgb255(42, 42, 42));
    }
    // The resume store is shared by the whole process, so records left here would reach later
    // tests. snap-e8 is not in the list because the test stores nothing for it.
    void TearDown() override
    {
        for (const char* id : { "snap-e6", "snap-e7" })
            CRVNVideoOnDemandResumeDataManager::sharedManager().removeVideoResumeforVideoId(id);
        PlayerSnapshotTest::TearDown();
    }
};

TEST_P(EndslateSnapshotTest, HeaderOverARowOfThreeItems)
{
    auto& store = CRVNVideoOnDemandResumeDataManager::sharedManager();
    // Gives the row three different resume states: snap-e6 is stored with 600 against 1200,
    // snap-e7 goes through the finished call although its numbers are 100 and 1200, and snap-e8
    // has no record.
    store.updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("snap-e6", 600, 1200));
    store.finishedWatchingResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("snap-e7", 100, 1200));

    const double videoHeight = tablet() ? 170 : 95;
    // Keeps the small video at 16:9: a height of 95 gives a width of about 168.9, and 170 gives
    // about 302.2. The header below starts at that width and takes the rest of the screen.
    const double videoWidth = videoHeight * 16 / 9;
    auto smallVideo = ui::View::create({ 0, 0, videoWidth, videoHeight });
    smallVideo->setBackgroundColor(gfx::Color::rgb255(38, 52, 78));
    window->addSubview(smallVideo);

    auto header = CRVNVideoOnDemandSlateHeader::create();
    header->setFrame({ videoWidth, 0, screen().size.width - videoWidth, videoHeight });
    header->updateStatusText("JUST WATCHED");
    header->updateMainTitleTexts({ "S2 E5", "The Long Night" },
        { CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText(),
            CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleSecondText() },
        "Harbour Lights");
    window->addSubview(header);

    std::vector<std::shared_ptr<QMContent>> items;
    // Only the first entry spells out its tuple type. The list takes its element type from that
    // entry, and the bare braces after it convert to it. Access alternates 1, 0, 1 while the row
    // is told that the user is not authenticated.
    for (const auto& [id, number, access] : { std::tuple<std::string, int64_t, std::string> { "snap-e6", 6, "1" },
             { "snap-e7", 7, "0" }, { "snap-e8", 8, "1" } }) {
        auto episode = std::make_shared<QMEpisode>();
        episode->setName("Harbour Lights");
        episode->setVideo(makeVideo(id, "Episode " + std::to_string(number), access, 2, number));
        items.push_back(episode);
    }
    // Inset by 15 on the left only: the width is the screen's less 15, so the row runs out to the
    // right edge.
    auto row = QMVideoOnDemandEndslateCell::create({ 15, videoHeight + 15, screen().size.width - 15, 176 });
    row->setDataArray(items);
    row->updateTitleText("MORE OF HARBOUR LIGHTS");
    row->setIsUserAuthenticated(false);
    row->reloadData();
    window->addSubview(row);
    // The window's pass comes first and settles the row; the strip's own pass then makes the cells
    // that the loop below looks up by index path.
    window->layoutIfNeeded();
    row->collectionView()->layoutIfNeeded();
    // Stand-ins for the thumbnails, which come from the image service.
    const gfx::Color tones[] = { gfx::Color::rgb255(70, 90, 110), gfx::Color::rgb255(110, 80, 60), gfx::Color::rgb255(60, 100, 70) };
    for (int i = 0; i < 3; ++i) {
        auto item = std::dynamic_pointer_cast<CRVNVideoOnDemandSlateFeaturedCell>(
            row->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(i, 0)));
        // Stops the test with the item's index if the cell is missing or of another type, before
        // the null pointer is used on the next line.
        ASSERT_TRUE(item) << i;
        item->thumbnailImageView()->setBackgroundColor(tones[i]);
    }
    expectSnapshot("endslate");
}

INSTANTIATE_TEST_SUITE_P(Devices, EndslateSnapshotTest, ::testing::Values(false, true),
    qmtest::playerSnapshotDeviceName);

} // namespace
