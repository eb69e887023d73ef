// The gallery card with its photos on a real server on 127.0.0.1: its two sides and their rules,
// the photo it shows and the page it opens, the index a closed page hands back, and the guards for
// empty galleries, stale indexes, reuse and photos without a URL.
#include "feed/QMFeedItemGalleryTableViewCell.h"

#include "content/QMGallery.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Screen.h"
#include "support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using qmtest::TestHttpReply;

// Stands in for the feed and stores a copy of what each tap hands over, so later changes to the
// card do not alter a recorded selection. The cell and its index path are dropped, as these tests
// do not check them.
class SelectionRecorder : public CRVNFeedTableViewCellDelegate {
public:
    bool answers(Operation operation) const override { return operation == Operation::DidSelectCellWithContent; }
    void didSelectCell(QMFeedItemTableViewCell&, const ui::IndexPath&, const json& content, long contentType, gfx::Point referencePoint) override
    {
        selections.push_back({ content, contentType, referencePoint });
    }
    struct Selection {
        json content;
        long contentType = 0;
        gfx::Point referencePoint;
    };
    std::vector<Selection> selections;
};

// Each photo has its own colour, so a single pixel tells which one a card shows.
const gfx::Color kPhotoColors[] = { gfx::Color::red_(), gfx::Color::rgb255(0, 128, 0), gfx::Color::rgb255(0, 0, 255), gfx::Color::rgb255(255, 255, 0),
    gfx::Color::rgb255(0, 255, 255) };

// Serves five single-colour photos over HTTP and builds galleries and laid-out cards around them.
// `loop` is declared before `server`, so the server is destroyed first and the loop outlives it.
class GalleryCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::AnimationEngine::shared().reset();
        // Paths count from 1 and colours from 0: "/3.png" is served in kPhotoColors[2], the blue
        // one.
        for (int photo = 1; photo <= 5; ++photo)
            server.reply("GET", "/" + std::to_string(photo) + ".png", TestHttpReply::text(qmtest::pngBody(kPhotoColors[photo - 1]), "image/png"));
    }
    void TearDown() override
    {
        // Gives downloads and animations still under way a second to finish before the shared
        // engine is reset for the next test.
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
        // The screen is shared by all tests and one of them sets its scale to 10000. Without this
        // line that scale would leak into the test that expects URLs for scale 2.
        ui::Screen::mainScreen().setScale(2);
    }

    // A gallery of `count` photos "/1.png"... with captions "Photo 1"...; `withoutURL` (1-based) has
    // no image and `withoutCaption` no caption.
    std::shared_ptr<QMGallery> gallery(int count, int withoutURL = 0, int withoutCaption = 0) const
    {
        json photos = json::array();
        for (int photo = 1; photo <= count; ++photo) {
            json item = json::object();
            // A missing caption or photo is a key left out, not an empty value. The entry is still
            // added, so gallery(3, 2) has three photos and the second has no "photo" key.
            if (photo != withoutCaption)
                item["caption"] = "Photo " + std::to_string(photo);
            if (photo != withoutURL) {
                const std::string url = server.url("/" + std::to_string(photo) + ".png");
                // The three sizes share one URL, so whichever the card picks leads to the same
                // picture.
                item["photo"] = { { "v1x", url }, { "v2x", url }, { "v3x", url } };
            }
            photos.push_back(item);
        }
        return std::make_shared<QMGallery>(
            json { { "type", "gallery" }, { "title", "Along the Breakwater" }, { "description", "A walk to the light." }, { "photos", photos } });
    }

    // A card of a 375-point row, laid out.
    static std::shared_ptr<QMFeedItemGalleryTableViewCell> card(long alignment = QMFeedItemAlignmentTypeDefault)
    {
        auto cell = std::make_shared<QMFeedItemGalleryTableViewCell>(ui::TableViewCellStyle::Default, "kGalleryCell");
        cell->setFrame({ 0, 0, 375, 186 });
        // Asked for first, so that the container exists before its rules are rebuilt or laid out.
        cell->cellContainer();
        // The default alignment skips the rebuild, so such a card is tested with the rules it was
        // created with.
        if (alignment != QMFeedItemAlignmentTypeDefault)
            cell->rebuildConstraintsForAlignmentType(alignment);
        cell->layoutIfNeeded();
        return cell;
    }
    // Gives a missing URL a printable form. Two missing URLs compare equal this way, so a test
    // that needs a real one has to check that separately.
    static std::string text(const std::optional<fnd::URL>& url) { return url ? url->absoluteString() : "(none)"; }
    // False while there is no image yet, which lets a test poll it during a download.
    static bool shows(const ui::ImageView& view, gfx::Color color) { return view.image() && view.image()->pixelAt(0, 0) == color; }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
};

TEST_F(GalleryCardTest, TheFrameAndPhotoSquareSitAtTheRightOnEvenRowsAndTheLeftOtherwise)
{
    // A fine pixel grid, so that the rules' exact values show in the frames.
    ui::Screen::mainScreen().setScale(10000);
    // Horizontal positions expected inside the card, whose width is 345 (375 less 15 on each
    // side).
    struct Case {
        long alignment;
        double frameLeft, halfLeft, titleLeft, titleRight;
    };
    // With the photo at the right, the frame starts at 165.25 and ends at 355, 10 beyond the card;
    // at the left it starts 10 before it. The text keeps 20 from both ends of the other half: 20
    // to 172.5 - 20 = 152.5, or 172.5 + 20 = 192.5 to 345 - 20 = 325.
    const Case cases[] = {
        { QMFeedItemAlignmentTypePhotoRight, 345 + 10 - 189.75, 172.5, 20, 152.5 },
        { QMFeedItemAlignmentTypePhotoLeft, -10, 0, 192.5, 325 },
        { QMFeedItemAlignmentTypeDefault, -10, 0, 192.5, 325 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        auto cell = card(c.alignment);
        EXPECT_EQ(cell->cellContainer()->frame(), (gfx::Rect { 15, 7, 345, 171 }));
        const gfx::Rect frame = cell->photoBackgroundImageView()->frame();
        // The frame is 55 percent of the card's width: 345 * 0.55 = 189.75. That is more than the
        // card's height of 171, so it sticks out above and below.
        EXPECT_NEAR(frame.width(), 189.75, 1e-3);
        EXPECT_NEAR(frame.height(), 189.75, 1e-3);
        EXPECT_NEAR(frame.x(), c.frameLeft, 1e-3);
        EXPECT_NEAR(frame.y(), (171 - 189.75) / 2, 1e-3); // 9.375 beyond the top and the bottom
        const gfx::Rect square = cell->photoContainer()->frame();
        // The photo square is 93 percent of its frame: 189.75 * 0.93 = 176.4675. It shares the
        // frame's horizontal centre.
        EXPECT_NEAR(square.width(), 176.4675, 1e-3);
        EXPECT_NEAR(square.height(), 176.4675, 1e-3);
        EXPECT_NEAR(square.center().x, frame.center().x, 1e-3);
        EXPECT_EQ(cell->photoImageView()->frame().size, square.size);
        EXPECT_NEAR(cell->halfSizeContainer()->frame().x(), c.halfLeft, 1e-3);
        // Hidden, yet laid out: its frame still marks the half of the card that holds the photo.
        EXPECT_TRUE(cell->halfSizeContainer()->isHidden());
        EXPECT_NEAR(cell->titleLabel()->frame().x(), c.titleLeft, 1e-3);
        EXPECT_NEAR(cell->titleLabel()->frame().maxX(), c.titleRight, 1e-3);
        EXPECT_NEAR(cell->titleLabel()->frame().y(), 22, 1e-3);
        EXPECT_NEAR(cell->descriptionLabel()->frame().x(), c.titleLeft, 1e-3);
        EXPECT_NEAR(cell->descriptionLabel()->frame().maxX(), c.titleRight, 1e-3);
    }

    // A card moved between even and odd rows swaps sides and keeps its number of rules.
    auto cell = card(QMFeedItemAlignmentTypePhotoRight);
    // Counted before the first switch. A rebuild that added rules without removing the old ones
    // would raise these numbers, and the two sides' rules would then conflict.
    const size_t cardRules = cell->cellContainer()->constraints().size();
    const size_t squareRules = cell->photoContainer()->constraints().size();
    // The card starts with the photo at the right, so each step is a real change of side. The last
    // value, 0, puts the photo at the left, which the check after the loop confirms.
    for (long alignment : { 0L, 1L, 0L, 1L, 0L }) {
        cell->rebuildConstraintsForAlignmentType(alignment);
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->cellContainer()->constraints().size(), cardRules);
        EXPECT_EQ(cell->photoContainer()->constraints().size(), squareRules);
    }
    EXPECT_NEAR(cell->photoBackgroundImageView()->frame().x(), -10, 1e-3);
}

TEST_F(GalleryCardTest, TheCardShowsTheSelectedPhotoAndATapOpensThePageAtIt)
{
    // The feed sits at 100 on the screen and the card's row at 50 in the feed. A reference point
    // left in the feed's or the card's own coordinates would therefore differ from the expected
    // one.
    auto screen = ui::View::create({ 0, 0, 375, 667 });
    auto feed = ui::View::create({ 0, 100, 375, 500 });
    screen->addSubview(feed);
    auto cell = card(QMFeedItemAlignmentTypePhotoRight);
    feed->addSubview(cell);
    cell->setFrame({ 0, 50, 375, 186 });
    cell->setFeedContainer(feed);
    cell->setIndexPath({ 0, 4 });
    auto delegate = std::make_shared<SelectionRecorder>();
    cell->setDelegate(delegate);

    auto item = gallery(5, /*withoutURL=*/0, /*withoutCaption=*/4);
    // Set before loading, because the card takes its first photo from the item's selected index.
    // Index 2 is the third photo.
    item->setSelectedIndex(2);
    cell->loadContentWithGallery(item);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->feedType(), 3);
    EXPECT_DOUBLE_EQ(cell->feedHeightMultiplier(), 0.456);
    EXPECT_EQ(cell->photoIndex(), 2);
    ASSERT_EQ(cell->photosURL().size(), 5u);
    EXPECT_EQ(text(cell->downloadURL()), text(cell->photosURL()[2]));
    // Asked for at the screen's size (750 pixels wide at scale 2).
    EXPECT_NE(text(cell->downloadURL()).find(server.url("/3.png")), std::string::npos);
    // The fourth photo has no caption and gets an empty string. Dropping it would move "Photo 5"
    // beside the wrong picture.
    EXPECT_EQ(cell->captions(), (std::vector<std::string> { "Photo 1", "Photo 2", "Photo 3", "", "Photo 5" }));
    EXPECT_EQ(cell->titleLabel()->text(), "Along the Breakwater");
    EXPECT_EQ(cell->descriptionLabel()->text(), "A walk to the light.");
    // The picture comes over HTTP, so the loop has to run until its colour appears, for at most 5
    // seconds.
    ASSERT_TRUE(loop.runUntil([&] { return shows(*cell->photoImageView(), kPhotoColors[2]); }, std::chrono::seconds(5)));

    cell->didSelectFeed();
    ASSERT_EQ(delegate->selections.size(), 1u);
    const auto& selection = delegate->selections[0];
    EXPECT_EQ(selection.contentType, 3);
    // The selection carries URLs as JSON strings, so the expected list is built the same way, in
    // the same order.
    json urls = json::array();
    for (const auto& url : cell->photosURL())
        urls.push_back(text(url));
    EXPECT_EQ(selection.content["title"], "Along the Breakwater");
    EXPECT_EQ(selection.content["photosURL"], urls);
    EXPECT_EQ(selection.content["captions"], json(cell->captions()));
    EXPECT_EQ(selection.content["photoIndex"], 2);
    // The page gets the side of the square as the card laid it out.
    EXPECT_NEAR(selection.content["clipSideSize"].get<double>(), cell->photoContainer()->frame().width(), 1e-4);
    // The photo's centre on the screen: the card's row at 150, the card 7 into it.
    const gfx::Rect square = cell->photoContainer()->frame();
    // The feed and the row both start at x 0, so just the card's inset of 15 is added.
    EXPECT_NEAR(selection.referencePoint.x, 15 + square.center().x, 1e-3);
    EXPECT_NEAR(selection.referencePoint.y, 150 + 7 + square.center().y, 1e-3);
}

TEST_F(GalleryCardTest, AClosedPageLeavesItsPhotoOnTheCardAndWithTheItem)
{
    auto item = gallery(5);
    auto cell = card();
    cell->loadContentWithGallery(item);
    ASSERT_TRUE(loop.runUntil([&] { return shows(*cell->photoImageView(), kPhotoColors[0]); }, std::chrono::seconds(5)));

    // What a closing page does: it hands back the index it ended on. Index 3 is "/4.png", the
    // yellow photo, and the value must reach both the card and the item.
    cell->updateThumbnailPhotoWithIndex(3);
    EXPECT_EQ(item->selectedIndex(), 3);
    EXPECT_EQ(cell->photoIndex(), 3);
    EXPECT_EQ(text(cell->downloadURL()), text(cell->photosURL()[3]));
    ASSERT_TRUE(loop.runUntil([&] { return shows(*cell->photoImageView(), kPhotoColors[3]); }, std::chrono::seconds(5)));

    // A later card for the same item shows that photo.
    auto later = card();
    later->loadContentWithGallery(item);
    EXPECT_EQ(later->photoIndex(), 3);
    EXPECT_EQ(text(later->downloadURL()), text(cell->photosURL()[3]));
}

TEST_F(GalleryCardTest, AGalleryWithoutPhotosShowsNoThumbnailAndOpensNothing)
{
    auto cell = card();
    auto delegate = std::make_shared<SelectionRecorder>();
    cell->setDelegate(delegate);
    // A full gallery is shown first, so that there is a real picture which the empty one could
    // wrongly leave behind.
    cell->loadContentWithGallery(gallery(5));
    ASSERT_TRUE(loop.runUntil([&] { return shows(*cell->photoImageView(), kPhotoColors[0]); }, std::chrono::seconds(5)));

    cell->prepareForReuse();
    cell->loadContentWithGallery(gallery(0));
    EXPECT_FALSE(cell->downloadURL());
    EXPECT_EQ(cell->photoImageView()->image(), nullptr);
    cell->didSelectFeed();
    // With no photos no index is valid, so 2 reads as 0 and no picture is asked for.
    cell->updateThumbnailPhotoWithIndex(2);
    EXPECT_EQ(cell->photoIndex(), 0);
    // Nothing is expected to happen, so there is no condition to wait for. The second gives a late
    // picture or selection time to show up.
    loop.runFor(1.0);
    EXPECT_TRUE(delegate->selections.empty());
    EXPECT_EQ(cell->photoImageView()->image(), nullptr);
}

TEST_F(GalleryCardTest, IndexesOutsideThePhotosReadAsTheFirstPhoto)
{
    auto item = gallery(3);
    // Three photos allow indexes 0 to 2, so the stored 7 is stale, as it might be after a gallery
    // got shorter.
    item->setSelectedIndex(7);
    auto cell = card();
    cell->loadContentWithGallery(item);
    EXPECT_EQ(cell->photoIndex(), 0);
    EXPECT_EQ(text(cell->downloadURL()), text(cell->photosURL()[0]));

    // One below the range, the first past its end, and one far outside. The item must get the
    // corrected 0 as well, or the next card would read the bad index again.
    for (int index : { -1, 3, 40 }) {
        SCOPED_TRACE(index);
        cell->updateThumbnailPhotoWithIndex(index);
        EXPECT_EQ(cell->photoIndex(), 0);
        EXPECT_EQ(item->selectedIndex(), 0);
    }
}

TEST_F(GalleryCardTest, APageClosingAfterTheCardWasReusedLeavesTheNewItemAlone)
{
    auto cell = card();
    auto delegate = std::make_shared<SelectionRecorder>();
    cell->setDelegate(delegate);
    auto opened = gallery(5);
    cell->loadContentWithGallery(opened);
    // The tap ties the page to the item shown at that moment. An index handed back later belongs
    // to that item, whatever the card shows by then.
    cell->didSelectFeed();
    ASSERT_EQ(delegate->selections.size(), 1u);

    // Reused for a gallery of two photos while the page of five is open.
    auto shorter = gallery(2);
    cell->prepareForReuse();
    cell->loadContentWithGallery(shorter);
    // Index 4 fits the opened gallery of five but not the new one of two. It goes to `opened`,
    // while the card and `shorter` stay at 0.
    cell->updateThumbnailPhotoWithIndex(4);
    EXPECT_EQ(opened->selectedIndex(), 4);
    EXPECT_EQ(shorter->selectedIndex(), 0);
    EXPECT_EQ(cell->photoIndex(), 0);
    EXPECT_EQ(text(cell->downloadURL()), text(cell->photosURL()[0]));

    // Its own page, opened next, hands its index back to it.
    cell->didSelectFeed();
    cell->updateThumbnailPhotoWithIndex(1);
    EXPECT_EQ(shorter->selectedIndex(), 1);
    EXPECT_EQ(cell->photoIndex(), 1);
    EXPECT_EQ(opened->selectedIndex(), 4);
}

TEST_F(GalleryCardTest, APhotoWithoutAURLKeepsItsPlaceBesideItsCaption)
{
    auto cell = card();
    auto delegate = std::make_shared<SelectionRecorder>();
    cell->setDelegate(delegate);
    auto item = gallery(3, /*withoutURL=*/2);
    // Index 1 is the photo without a URL, so the card has nothing to download. Unlike an empty
    // gallery, it must still open its page.
    item->setSelectedIndex(1);
    cell->loadContentWithGallery(item);
    ASSERT_EQ(cell->photosURL().size(), 3u);
    EXPECT_FALSE(cell->photosURL()[1]);
    EXPECT_FALSE(cell->downloadURL());
    cell->didSelectFeed();
    ASSERT_EQ(delegate->selections.size(), 1u);
    const json& content = delegate->selections[0].content;
    ASSERT_EQ(content["photosURL"].size(), 3u);
    // The gap travels as null. Leaving it out would shorten the list to two, and "Photo 3" at
    // index 2 would have no URL beside it.
    EXPECT_TRUE(content["photosURL"][1].is_null());
    EXPECT_EQ(content["captions"][2], "Photo 3");
}

TEST_F(GalleryCardTest, OnlyGalleryCardsAreFoundAmongPresentingObjects)
{
    // Inside this test the name hides the fixture's `gallery` method.
    auto gallery = card();
    // The same card held through its base type. Turned into a void pointer it loses its type, and
    // it must be found from either form.
    std::shared_ptr<QMFeedItemTableViewCell> asBase = gallery;
    EXPECT_EQ(QMFeedItemGalleryTableViewCell::galleryCardForPresentingObject(std::shared_ptr<void>(asBase)), gallery);
    EXPECT_EQ(QMFeedItemGalleryTableViewCell::galleryCardForPresentingObject(std::shared_ptr<void>(gallery)), gallery);
    // A plain card with the same reuse identifier, so the identifier cannot be what tells gallery
    // cards apart.
    auto other = std::make_shared<QMFeedItemTableViewCell>(ui::TableViewCellStyle::Default, "kGalleryCell");
    EXPECT_EQ(QMFeedItemGalleryTableViewCell::galleryCardForPresentingObject(std::shared_ptr<void>(other)), nullptr);
    // Not a cell at all. The look-up must reject it without treating it as one, since using an int
    // through a cell pointer is undefined behaviour.
    EXPECT_EQ(QMFeedItemGalleryTableViewCell::galleryCardForPresentingObject(std::make_shared<int>(3)), nullptr);
    EXPECT_EQ(QMFeedItemGalleryTableViewCell::galleryCardForPresentingObject(nullptr), nullptr);
}

} // namespace
