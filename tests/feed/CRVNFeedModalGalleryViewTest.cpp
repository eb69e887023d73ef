// The gallery page in the modal overlay over a phone or tablet screen, its photos from a real
// server on 127.0.0.1: paging and the footer, the start photo, the photos' sizes and clips, the
// open and close animations, and the index it hands back to the card.
#include "feed/CRVNFeedModalGalleryView.h"

#include "content/QMGallery.h"
#include "feed/QMFeedItemGalleryTableViewCell.h"
#include "home/CRVNModalController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/TestHttpServer.h"
#include "util/ImageCacheTestSupport.h"

#include <gtest/gtest.h>

namespace {

using qmtest::TestHttpReply;

// The fixture holds one window, one overlay and a local server, and the tests share two steps:
// present() shows a page and lays it out, then loadPhotos() waits until its images are in. Sizes,
// clips and scales of photos mean nothing before that second step. The application, the animation
// engine and the current device are process-wide, so they are put back around each test.
class GalleryPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows or animations left over from an earlier test would otherwise still be there when
        // this one counts animations or lays out.
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        // 3 : 2 and 2 : 3 photos (pixels at the screen's scale of 2).
        server.reply("GET", "/wide.png", TestHttpReply::text(gfx::Image::imageWithColor(gfx::Color::red_(), { 60, 40 })->pngData().value(), "image/png"));
        server.reply("GET", "/tall.png", TestHttpReply::text(gfx::Image::imageWithColor(gfx::Color::red_(), { 40, 60 })->pngData().value(), "image/png"));
    }
    void TearDown() override
    {
        // gtest calls TearDown before it destroys the fixture's members, so callbacks and
        // animations that are still pending can run out here while the window, overlay and server
        // exist.
        loop.runFor(1.0);
        ui::AnimationEngine::shared().reset();
        // A tablet test would otherwise leave its idiom behind for later tests in the same
        // process.
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
    }

    // Turns names into the server's photo URLs, "wide" into the one for "/wide.png". An empty name
    // becomes an empty entry instead of being dropped, so that positions still match those of the
    // captions.
    std::vector<std::optional<fnd::URL>> photos(const std::vector<std::string>& names) const
    {
        std::vector<std::optional<fnd::URL>> urls;
        for (const auto& name : names)
            urls.push_back(name.empty() ? std::nullopt : fnd::URL::parse(server.url("/" + name + ".png")));
        return urls;
    }
    // The numbers start at 1, as in the footer: the photo at index 2 has "Caption 3".
    static std::vector<std::string> captions(size_t count)
    {
        std::vector<std::string> texts;
        for (size_t i = 1; i <= count; ++i)
            texts.push_back("Caption " + std::to_string(i));
        return texts;
    }

    // The page in an overlay over a screen of the device's size, presented without animation.
    std::shared_ptr<CRVNFeedModalGalleryView> present(std::shared_ptr<CRVNFeedModalGalleryView> page,
        fnd::UserInterfaceIdiom idiom = fnd::UserInterfaceIdiom::Phone, bool animated = false, std::weak_ptr<void> presenter = {})
    {
        // The page passed in has been created before this line runs, so the idiom takes effect
        // through what is read at presentation and layout.
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        // The frames expected by the tests derive from these sizes: on the phone a page is 375 -
        // 30 = 345 wide.
        const gfx::Rect screen = idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
        window = ui::Window::create(screen);
        content = ui::View::create(screen);
        window->addSubview(content);
        window->makeKeyAndVisible();
        overlay = CRVNModalController::create(content);
        // The presenter is held weakly. A test that expects the card to be told must keep its own
        // shared pointer to it; the default is no presenter at all.
        overlay->presentModalWithScreenPosition({ 100, 300 }, page, "Along the Breakwater", std::move(presenter), animated);
        // Layout happens now rather than on a later turn of the loop, so callers can read frames
        // and the start offset as soon as this returns.
        window->layoutIfNeeded();
        return page;
    }
    // Runs until every photo of the page has its image, then lays the window out.
    void loadPhotos(const CRVNFeedModalGalleryView& page)
    {
        // A failed ASSERT leaves just this helper, not the test that called it, which is why
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE. Photos without a URL are skipped: they
        // would never get an image, and the wait would run into its five seconds.
        ASSERT_TRUE(loop.runUntil([&] {
            for (const auto& photo : page.galleryImages())
                if (photo->photoURL() && !photo->photoImageView()->image())
                    return false;
            return true;
        }, std::chrono::seconds(5)));
        // A photo's size follows from its image, so the frames from before the images arrived are
        // out of date.
        window->layoutIfNeeded();
    }
    // Gives the size of the visible part of a clipped view. Without a shape mask or a path it
    // gives -1 x -1, which no expected size equals, so a missing mask fails the comparison instead
    // of passing as an empty one.
    static gfx::Size maskSize(const ui::View& view)
    {
        auto mask = std::dynamic_pointer_cast<ui::ShapeLayer>(view.layer().mask());
        return mask && mask->path() ? mask->path()->bounds().size : gfx::Size { -1, -1 };
    }
    // Moves the content offset at once, without a gesture or an animation. Tests read the index
    // and the footer straight afterwards without turning the loop, so the page has to follow the
    // offset synchronously.
    static void scrollTo(CRVNFeedModalGalleryView& page, double x)
    {
        page.galleryScrollView()->setContentOffset({ x, 0 });
    }

    // Members are destroyed in reverse order: the overlay goes first, then the views and the
    // server, and the loop outlives them all. Keep it declared first.
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> content;
    std::shared_ptr<CRVNModalController> overlay;
};

} // namespace

TEST_F(GalleryPageTest, PagingFollowsTheNearestPhotoWithinTheGalleryAndUpdatesTheFooter)
{
    // Has to exist before the page is created, or the lines logged for its photos would be missed.
    qmtest::LogLines log;
    auto page = present(CRVNFeedModalGalleryView::create(photos({ "wide", "tall", "wide", "tall", "wide" }), captions(5), 176.4675f, 0));
    // A URL that occurs more than once is logged once per photo: five lines for five photos, two
    // of them for the tall one.
    EXPECT_EQ(log.countContaining("Gallery Photo url: "), 5u);
    EXPECT_EQ(log.countContaining("Gallery Photo url: " + server.url("/tall.png")), 2u);

    // Each photo page is W (345) wide, 30 apart; one scroller page (375) moves one photo.
    const auto& scroller = page->galleryScrollView();
    EXPECT_DOUBLE_EQ(page->frame().width(), 345);
    EXPECT_DOUBLE_EQ(scroller->frame().width(), 375);
    EXPECT_EQ(scroller->contentSize().width, 5 * 375);
    ASSERT_EQ(page->galleryImages().size(), 5u);
    // Half of the 30 gap lies on either side of a photo, so the third one (i = 2) starts at 15 +
    // 750 = 765.
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(page->galleryImages()[i]->frame().x(), 15 + 375.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(page->galleryImages()[i]->frame().width(), 345);
    }
    const auto& footer = page->galleryFooter();
    EXPECT_EQ(footer->photoCountLabel()->text(), "1 / 5");
    EXPECT_EQ(footer->captionLabel()->text(), "Caption 1");

    // The scroller's horizontal offset and the zero-based index expected for it; the footer's
    // count is one higher.
    struct Case {
        double x;
        int index;
    };
    const Case cases[] = {
        { 563, 2 }, // past the middle between the second and the third photo
        { 562, 1 },
        { 750, 2 },
        { -120, 0 }, // bouncing before the first
        { 1500, 4 },
        { 1700, 4 }, // and after the last
        { 187.5, 1 },
    };
    // The index is the offset divided by 375, rounded to the nearest and kept within the photos.
    // 562 / 375 is 1.499 and stays at 1, while 563 / 375 is 1.501 and gives 2. Exactly half,
    // 187.5, rounds up to 1. 1700 / 375 is 4.53, which would round to 5 but is held at 4, the last
    // photo.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        scrollTo(*page, c.x);
        EXPECT_EQ(page->galleryIndex(), c.index);
        EXPECT_EQ(footer->photoCountLabel()->text(), std::to_string(c.index + 1) + " / 5");
        EXPECT_EQ(footer->captionLabel()->text(), "Caption " + std::to_string(c.index + 1));
    }
}

TEST_F(GalleryPageTest, ThePageStartsOnceAtTheCardsPhoto)
{
    // The last argument is the zero-based start index, here the third of four photos.
    auto page = present(CRVNFeedModalGalleryView::create(photos({ "wide", "wide", "wide", "wide" }), captions(4), 100, 2));
    // The flag has been cleared by the layout pass inside present(), the same pass after which the
    // offset is in place: 2 x 375 = 750.
    EXPECT_FALSE(page->firstLayoutSubviewWithAccessToScrollViewContentSize());
    EXPECT_DOUBLE_EQ(page->galleryScrollView()->contentOffset().x, 750);
    EXPECT_EQ(page->galleryIndex(), 2);
    EXPECT_EQ(page->galleryFooter()->photoCountLabel()->text(), "3 / 4");
    EXPECT_EQ(page->galleryFooter()->captionLabel()->text(), "Caption 3");

    // Later layout passes leave the viewer's position alone.
    scrollTo(*page, 375);
    // Asks for another full pass. If the start offset were applied again here, the page would jump
    // back from 375 to 750.
    page->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(page->galleryScrollView()->contentOffset().x, 375);
    EXPECT_EQ(page->galleryIndex(), 1);

    // A start outside the photos starts at the first.
    auto stale = CRVNFeedModalGalleryView::create(photos({ "wide", "wide" }), captions(2), 100, 5);
    // Index 5 does not exist among two photos. This page is never presented, so both the fallback
    // and the footer's text must be in place from creation.
    EXPECT_EQ(stale->galleryIndex(), 0);
    EXPECT_EQ(stale->galleryFooter()->photoCountLabel()->text(), "1 / 2");
}

TEST_F(GalleryPageTest, PhonePhotosSpanThePageAtTheirShapeAndUnclipFromTheirSquare)
{
    auto page = present(CRVNFeedModalGalleryView::create(photos({ "wide", "tall" }), captions(2), 176.4675f, 0));
    // The shapes checked below come from the loaded images, so a failed load ends the test here.
    ASSERT_NO_FATAL_FAILURE(loadPhotos(*page));
    const auto& wide = page->galleryImages()[0];
    const auto& tall = page->galleryImages()[1];
    // The width is fixed at 345 and the height follows the shape: 345 x 2 / 3 = 230 for the wide
    // photo, 345 x 3 / 2 = 517.5 for the tall one. The longer side is the one that gets clipped,
    // hence horizontally for the wide photo and vertically for the tall one.
    EXPECT_EQ(wide->photoImageView()->frame().size, (gfx::Size { 345, 230 }));
    EXPECT_TRUE(wide->shoudClipUnclipHorizontally());
    EXPECT_EQ(tall->photoImageView()->frame().size, (gfx::Size { 345, 517.5 }));
    EXPECT_FALSE(tall->shoudClipUnclipHorizontally());
    // The scale brings the photo's shorter side down to the card's square: 176.4675 / 230 =
    // 0.76725 for the wide photo, 176.4675 / 345 = 0.5115 for the tall one.
    EXPECT_FLOAT_EQ(wide->thumbnailScaleForClipSideSize(176.4675f), 0.76725f);
    EXPECT_FLOAT_EQ(tall->thumbnailScaleForClipSideSize(176.4675f), 0.5115f);
    // The page takes its scale from the current photo, here the first.
    EXPECT_DOUBLE_EQ(page->animationScale(), wide->thumbnailScaleForClipSideSize(176.4675f));

    // The current photo follows the page's clip; the others stay whole.
    struct Case {
        // At 0 a photo is clipped to a square of its shorter side, at 1 it is whole.
        float percentage;
        gfx::Size wide, tall;
    };
    const Case cases[] = {
        { 0, { 230, 230 }, { 345, 345 } },
        { 0.5f, { 287.5, 230 }, { 345, 431.25 } },
        { 1, { 345, 230 }, { 345, 517.5 } },
    };
    // The longer side grows linearly from the square. At 0.5 the wide photo shows 230 + 0.5 x (345
    // - 230) = 287.5 of its width, the tall one 345 + 0.5 x (517.5 - 345) = 431.25 of its height.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percentage);
        for (const auto& photo : { wide, tall }) {
            photo->setUnclipPercentage(c.percentage);
            photo->layoutIfNeeded();
        }
        EXPECT_EQ(maskSize(*wide->photoImageView()), c.wide);
        EXPECT_EQ(maskSize(*tall->photoImageView()), c.tall);
    }
    // Presenting without animation has left the page's own value at 0, whereas both photos are at
    // 1 from the last case. The next layout pass therefore has something to change: the current
    // photo drops to 0 and the other keeps its 1.
    EXPECT_FLOAT_EQ(page->unclipPercentage(), 0);
    page->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_FLOAT_EQ(wide->unclipPercentage(), 0);
    EXPECT_FLOAT_EQ(tall->unclipPercentage(), 1);
}

TEST_F(GalleryPageTest, TabletPhotosKeepTheirSizeUnlessTheScreenIsSmaller)
{
    struct Case {
        gfx::Size photo, shown;
    };
    const Case cases[] = {
        { { 3000, 1000 }, { 1024, 1024.0f / 3.0f } }, // the height first (2304 x 768), then the width
        { { 500, 400 }, { 500, 400 } },
        { { 600, 900 }, { 512, 768 } },
        { { 1024, 768 }, { 1024, 768 } },
    };
    // Photos are scaled down but not up. 500 x 400 fits and keeps its size, 1024 x 768 fits
    // exactly, and 600 x 900 is reduced by its height to 512 x 768. The comparison is in float
    // because 1024 / 3 has no exact value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo.width);
        const gfx::Size shown = CRVNGalleryPhoto::scaledDownPhotoSize(c.photo, { 1024, 768 });
        EXPECT_FLOAT_EQ(static_cast<float>(shown.width), static_cast<float>(c.shown.width));
        EXPECT_FLOAT_EQ(static_cast<float>(shown.height), static_cast<float>(c.shown.height));
    }

    // On the tablet page a photo is centred at that size.
    auto page = present(CRVNFeedModalGalleryView::create(photos({ "wide" }), captions(1), 176.4675f, 0), fnd::UserInterfaceIdiom::Pad);
    ASSERT_NO_FATAL_FAILURE(loadPhotos(*page));
    const auto& photo = page->galleryImages()[0];
    // 60 x 40 pixels at a scale of 2 are 30 x 20 points, well inside the screen, so the photo is
    // not enlarged.
    EXPECT_EQ(photo->photoImageView()->frame().size, (gfx::Size { 30, 20 }));
    EXPECT_EQ(photo->photoImageView()->frame().center(), photo->bounds().center());
    // Setting the image directly skips loading, so the constraints made for the 30 x 20 photo are
    // still in force and have to be replaced by hand.
    photo->photoImageView()->setImage(gfx::Image::imageWithColor(gfx::Color::red_(), { 3000, 1000 }));
    // The list is copied first, since removing constraints changes the view's own list while it is
    // being read.
    photo->photoImageView()->removeConstraints(std::vector(photo->photoImageView()->constraints()));
    photo->setupConstraints();
    window->layoutIfNeeded();
    EXPECT_EQ(photo->photoImageView()->frame().width(), 1024);
    // 3000 x 1000 at a width of 1024 is 341.33 high; the tolerance leaves room for rounding to
    // whole points.
    EXPECT_NEAR(photo->photoImageView()->frame().height(), 341.33, 0.5);
}

TEST_F(GalleryPageTest, TheFooterKeepsRoomForItsHiddenTimeAndShareButton)
{
    auto page = present(CRVNFeedModalGalleryView::create(photos({ "wide", "wide", "wide" }),
        { "A caption", "", "A longer caption that runs over two lines and then a third one, on the narrow phone footer." }, 100, 0));
    const auto& footer = page->galleryFooter();
    window->layoutIfNeeded();
    // Hidden views keep their text and their constraints. The distances below are measured against
    // the hidden time label, so taking it out of the layout would move the caption.
    EXPECT_TRUE(footer->timeStampLabel()->isHidden());
    EXPECT_TRUE(footer->shareButton()->isHidden());
    EXPECT_EQ(footer->timeStampLabel()->text(), "2 DAYS AGO");
    EXPECT_EQ(footer->frame().maxY(), 667);
    EXPECT_EQ(footer->frame().width(), 375);
    const gfx::Rect caption = footer->captionLabel()->frame();
    // The caption starts 30 in and ends 110 before the right edge, which leaves 375 - 140 = 235
    // for its text.
    EXPECT_DOUBLE_EQ(footer->bounds().width() - caption.maxX(), 110);
    EXPECT_DOUBLE_EQ(caption.x(), 30);
    EXPECT_DOUBLE_EQ(footer->timeStampLabel()->frame().y() - caption.maxY(), 10);
    EXPECT_DOUBLE_EQ(footer->bounds().height() - footer->timeStampLabel()->frame().maxY(), 30);
    EXPECT_DOUBLE_EQ(footer->photoCountLabel()->frame().y(), 0);
    EXPECT_DOUBLE_EQ(footer->footerProtectionImageView()->frame().maxY(), footer->bounds().height());

    // A photo without a caption shows an empty one.
    scrollTo(*page, 375);
    EXPECT_EQ(footer->captionLabel()->text(), "");
    EXPECT_EQ(footer->photoCountLabel()->text(), "2 / 3");

    // A caption of more lines makes the footer taller, so the count and the rule rise, over 0.2 s.
    const double countTop = footer->photoCountLabel()->frame().y() + footer->frame().y();
    // The height to compare with was taken at the second photo, whose caption is empty, so the
    // long caption makes the largest difference.
    scrollTo(*page, 750);
    EXPECT_EQ(footer->photoCountLabel()->text(), "3 / 3");
    window->layoutIfNeeded();
    // The label's frame is relative to the footer, so the footer's own position is added to
    // compare heights on the screen.
    const double raisedTop = footer->photoCountLabel()->frame().y() + footer->frame().y();
    EXPECT_LT(raisedTop, countTop);
    // All its lines show: the caption is as tall as its text laid out at the caption's width.
    const auto& longCaption = *footer->captionLabel();
    EXPECT_DOUBLE_EQ(longCaption.frame().width(), 375 - 140);
    EXPECT_GE(longCaption.frame().height(), 3 * 12);
    EXPECT_DOUBLE_EQ(longCaption.frame().height(), longCaption.sizeThatFits({ longCaption.frame().width(), 0 }).height);
    // The frames read above are already the final ones although the animation towards them is
    // still running.
    EXPECT_TRUE(ui::ViewAnimation::hasAnimations(*footer));
    // Just past the 0.2 s the animation takes.
    loop.runFor(0.21);
    EXPECT_FALSE(ui::ViewAnimation::hasAnimations(*footer));
}

TEST_F(GalleryPageTest, OpeningUnclipsTheCurrentPhotoAndClosingClipsItAndTellsTheCard)
{
    const std::string wide = server.url("/wide.png"), tall = server.url("/tall.png");
    // The card's gallery lists the same three photos in the same order as the page, so an index
    // means the same photo in both.
    auto item = std::make_shared<QMGallery>(nlohmann::json { { "title", "Three" },
        { "photos", { { { "photo", { { "v1x", wide } } } }, { { "photo", { { "v1x", tall } } } }, { { "photo", { { "v1x", wide } } } } } } });
    // This pointer keeps the card alive; the overlay gets it as a weak presenter.
    auto card = QMFeedItemGalleryTableViewCell::createWithGallery(item);
    // The current photo is still being read from the image cache when the page opens: it has no
    // size yet, so the page grows from nothing.
    auto reopened = present(CRVNFeedModalGalleryView::create(photos({ "wide", "tall", "wide" }), captions(3), 176.4675f, 1),
        fnd::UserInterfaceIdiom::Phone, true, card);
    auto& engine = ui::AnimationEngine::shared();
    EXPECT_TRUE(engine.animationForKey(reopened.get(), "unclipAnimation"));
    EXPECT_TRUE(engine.animationForKey(reopened->galleryFooter()->footerProtectionImageView().get(), "footerProtectionAlphaAnimation"));
    EXPECT_TRUE(reopened->galleryScrollView()->clipsToBounds());
    // Has to be checked before the photos are loaded, while the current one still has no size to
    // scale from.
    EXPECT_DOUBLE_EQ(overlay->scrollView()->transform().a, 0);
    ASSERT_NO_FATAL_FAILURE(loadPhotos(*reopened));

    ASSERT_TRUE(loop.runUntil([&] { return !overlay->isTransitioning(); }, std::chrono::seconds(5)));
    // The unclip and footer animations have their own keys in the engine, apart from the overlay's
    // transition, so they get extra time to finish.
    loop.runFor(0.3);
    EXPECT_FLOAT_EQ(reopened->unclipPercentage(), 1);
    EXPECT_FLOAT_EQ(reopened->galleryImages()[1]->unclipPercentage(), 1);
    EXPECT_EQ(maskSize(*reopened->galleryImages()[1]->photoImageView()), (gfx::Size { 345, 517.5 }));
    // The scroller clips its content while the page opens, as checked above, and stops doing so
    // once it is open.
    EXPECT_FALSE(reopened->galleryScrollView()->clipsToBounds());
    EXPECT_DOUBLE_EQ(reopened->galleryFooter()->footerProtectionImageView()->alpha(), 1);

    // Moves on to the third photo, so that the index handed back differs from the start index 1.
    scrollTo(*reopened, 750);
    overlay->dismissModal();
    EXPECT_TRUE(engine.animationForKey(reopened.get(), "clipAnimation"));
    // After 0.1 s the page is clipped again and the footer's shade is gone, before the wait for
    // the overlay's own closing.
    loop.runFor(0.1);
    EXPECT_FLOAT_EQ(reopened->unclipPercentage(), 0);
    EXPECT_DOUBLE_EQ(reopened->galleryFooter()->footerProtectionImageView()->alpha(), 0);
    ASSERT_TRUE(loop.runUntil([&] { return !overlay->isPresenting(); }, std::chrono::seconds(5)));
    // It shrinks to the current (third, landscape) photo's square, and the card takes that photo.
    EXPECT_NEAR(overlay->scrollView()->transform().a, 0.76725, 0.01);
    EXPECT_EQ(card->photoIndex(), 2);
    // The new index reaches the gallery behind the card too, not just the card.
    EXPECT_EQ(item->selectedIndex(), 2);
}

TEST_F(GalleryPageTest, APhotoWithoutAnImageOrALaidOutSizeScalesToNothing)
{
    // There is no image and no size here, so there is no side to divide by, and the scale is 0.
    auto photo = CRVNGalleryPhoto::create(std::nullopt);
    EXPECT_FLOAT_EQ(photo->thumbnailScaleForClipSideSize(176), 0);
    // An image that has arrived, not laid out yet.
    photo->photoImageView()->setImage(gfx::Image::imageWithColor(gfx::Color::red_(), { 30, 20 }));
    // Makes the height the side to divide by. It is still 0 before layout, and 176 / 0 would be
    // infinite, so the result has to be 0 here as well.
    photo->setShoudClipUnclipHorizontally(true);
    EXPECT_FLOAT_EQ(photo->thumbnailScaleForClipSideSize(176), 0);

    // A page whose current photo has no URL: an empty page that keeps its place and grows from nothing.
    auto page = present(CRVNFeedModalGalleryView::create(photos({ "wide", "", "wide" }), captions(3), 176.4675f, 1));
    ASSERT_NO_FATAL_FAILURE(loadPhotos(*page));
    EXPECT_EQ(page->galleryImages().size(), 3u);
    EXPECT_EQ(page->galleryFooter()->captionLabel()->text(), "Caption 2");
    // The current photo, index 1, has no image, so the page has nothing to scale from even though
    // its neighbours have loaded.
    EXPECT_DOUBLE_EQ(page->animationScale(), 0);
    EXPECT_DOUBLE_EQ(page->galleryImages()[2]->frame().x(), 15 + 750);
}
