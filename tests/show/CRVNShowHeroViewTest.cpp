// The show page's hero: the poster chosen by device and sized by the poster view, the fade layer and
// tune-in label alphas, the phone and tablet layouts with the tablet's clip masks, and how it draws.
#include "show/CRVNShowHeroView.h"

#include "content/QMContent.h"
#include "content/QMVisualAsset.h"
#include "home/CRVNEffectImageView.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/ViewRenderer.h"
#include "show/CRVNShowHeroController.h"
#include "show/CRVNShowHeroFrameScrollContainerView.h"
#include "support/SnapshotTesting.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Nothing listens on the discard port: a poster requested here never arrives.
constexpr const char* kPhonePoster = "http://127.0.0.1:9/poster-phone.jpg";
// The two addresses differ in their file name, so the chosen poster can be told from the requested
// URL alone, without any picture arriving.
constexpr const char* kTabletPoster = "http://127.0.0.1:9/poster-tablet.jpg";

// The fields are taken by value, so adding the name leaves the caller's JSON as it was. They may
// be an object or null, as in showContent({}): assigning by key turns a null JSON value into an
// object, while an array would throw.
std::shared_ptr<QMContent> showContent(nlohmann::json fields)
{
    fields["name"] = "Lantern Bay";
    return std::make_shared<QMContent>(fields);
}

std::shared_ptr<gfx::Image> solidImage(gfx::Size size, gfx::Color color)
{
    gfx::ImageContext canvas(size, true, 1);
    canvas.context().setFillColor(color);
    canvas.context().fillRect({ 0, 0, size.width, size.height });
    return canvas.image();
}

// The path's bounds are in the masked view's own coordinates, so a full mask starts at 0, 0 even
// where the view's frame starts at -60. No mask, a mask of another kind and a shape without a path
// all give nullopt, which fails a comparison with a rectangle instead of crashing. The bounds are
// the enclosing box and say nothing about the shape inside it.
std::optional<gfx::Rect> maskRect(const ui::View& view)
{
    auto shape = std::dynamic_pointer_cast<ui::ShapeLayer>(view.layer().mask());
    if (!shape || !shape->path())
        return std::nullopt;
    return shape->path()->bounds();
}

class ShowHeroViewTest : public ::testing::Test {
protected:
    // The current device is shared by the whole process, so a tablet test would otherwise leave
    // its idiom to the tests that run after it.
    void TearDown() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        fnd::Device::currentDevice().setScreenScale(2);
    }

    // A hero in a page's content view, laid out: filling a phone's top 240 points, or on a tablet at
    // the page's left below a 60-point strip (so that "the top of the page" differs from the hero's).
    std::shared_ptr<CRVNShowHeroView> laidOutHero(fnd::UserInterfaceIdiom idiom, std::shared_ptr<QMContent> content, gfx::Size size)
    {
        // The device is set before the hero is created, so whatever it reads, on creation or
        // during layout, already belongs to this case.
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        fnd::Device::currentDevice().setScreenScale(2);
        page = ui::View::create({ 0, 0, 1024, 768 });
        auto hero = CRVNShowHeroView::create(std::move(content));
        page->addSubview(hero);
        // The hero must be in the page by now: the tablet's poster hangs from the page's top, and
        // a constraint between two views needs them in one hierarchy.
        hero->setupConstraints();
        hero->setFrame({ 0, idiom == fnd::UserInterfaceIdiom::Pad ? 60.0 : 0.0, size.width, size.height });
        // Frames and masks are read right after this returns, so the pending layout is forced
        // here.
        page->layoutIfNeeded();
        return hero;
    }

    // Declared before the page, so it exists first and is destroyed after the page has gone.
    fnd::testing::ManualRunLoop loop;
    // Kept by the fixture so the hero still has its superview once laidOutHero returns. Another
    // call replaces it and drops this reference to the former page.
    std::shared_ptr<ui::View> page;
};

TEST_F(ShowHeroViewTest, PhoneHeroStacksItsViewsAndFillsWithThePoster)
{
    auto hero = laidOutHero(fnd::UserInterfaceIdiom::Phone, showContent({ { "tunein", "thursdays 9/8c" } }), { 375, 240 });
    // Subviews draw from first to last: the fade dims the poster below it, while the tune-in label
    // lies on top and is not dimmed.
    const std::vector<std::shared_ptr<ui::View>> order { hero->blackBackground(), hero->backgroundImage(), hero->fadeMaskView(),
        hero->flareEffectImageView(), hero->tuneInLabel() };
    EXPECT_EQ(hero->subviews(), order);
    EXPECT_EQ(hero->blackBackground()->backgroundColor(), gfx::Color::black());
    EXPECT_EQ(hero->fadeMaskView()->backgroundColor(), gfx::Color::black());
    EXPECT_EQ(hero->backgroundImage()->contentMode(), ui::ContentMode::ScaleAspectFill);
    // Aspect fill overflows a view whose ratio differs from the picture's, so without clipping the
    // poster would spill out of the hero.
    EXPECT_TRUE(hero->backgroundImage()->clipsToBounds());

    const gfx::Rect whole { 0, 0, 375, 240 };
    for (const auto& view : { hero->blackBackground(), hero->fadeMaskView(), std::shared_ptr<ui::View>(hero->backgroundImage()),
             std::shared_ptr<ui::View>(hero->flareEffectImageView()) })
        EXPECT_EQ(view->frame(), whole) << view->className();
    // Read from the layer itself, because maskRect would also give nullopt for a mask that is not
    // a shape layer.
    EXPECT_EQ(hero->backgroundImage()->layer().mask(), nullptr);

    const auto label = hero->tuneInLabel();
    EXPECT_EQ(label->text(), "THURSDAYS 9/8C");
    EXPECT_EQ(label->textColor(), gfx::Color::whiteColor());
    EXPECT_EQ(label->font().fontName(), "UniversLT-LightUltraCondensed");
    EXPECT_DOUBLE_EQ(label->font().pointSize(), 16);
    EXPECT_GT(label->layer().shadowOpacity(), 0);
    EXPECT_DOUBLE_EQ(label->frame().maxY(), 240 - 15);
    // Frames fall on whole pixels.
    EXPECT_NEAR(label->frame().width(), 375 * 0.9, 0.5);
    EXPECT_NEAR(label->frame().midX(), 375.0 / 2, 0.5);
}

TEST_F(ShowHeroViewTest, PosterFollowsTheDeviceAndThePosterViewsSize)
{
    const nlohmann::json bothPosters { { "poster_phone_image", { { "v1x", kPhonePoster } } }, { "poster_tablet_image", { { "v1x", kTabletPoster } } } };
    // With this content a phone has to show nothing: the tablet's poster does not stand in for a
    // missing phone poster.
    const nlohmann::json tabletOnly { { "poster_tablet_image", { { "v1x", kTabletPoster } } } };
    struct Case {
        const char* name;
        fnd::UserInterfaceIdiom idiom;
        nlohmann::json fields;
        gfx::Size hero;
        bool expectsPoster;
    };
    const Case cases[] = {
        { "phone", fnd::UserInterfaceIdiom::Phone, bothPosters, { 375, 240 }, true },
        { "phone without its poster", fnd::UserInterfaceIdiom::Phone, tabletOnly, { 375, 240 }, false },
        { "tablet", fnd::UserInterfaceIdiom::Pad, bothPosters, { 649, 643 }, true },
        { "tablet without any", fnd::UserInterfaceIdiom::Pad, nlohmann::json::object(), { 649, 643 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = showContent(c.fields);
        auto hero = laidOutHero(c.idiom, content, c.hero);
        // A former picture goes when there is nothing to show.
        hero->backgroundImage()->setImage(solidImage({ 4, 4 }, gfx::Color::whiteColor()));
        // The poster is picked for the size of the poster view, so this relies on the layout
        // already done in laidOutHero.
        hero->loadWhenSizesAvailable();
        // This is the address the image view was asked to load, so the choice can be checked
        // although the download cannot succeed.
        const auto url = crvn_image_view::downloadURL(*hero->backgroundImage());
        if (!c.expectsPoster) {
            EXPECT_EQ(hero->backgroundImage()->image(), nullptr);
            EXPECT_FALSE(url);
            continue;
        }
        const bool tablet = c.idiom == fnd::UserInterfaceIdiom::Pad;
        const auto& asset = tablet ? content->poster_tablet() : content->poster_phone();
        // The tablet's square poster is as wide as the hero: 649 x 649 points, 1298 pixels.
        const gfx::Size posterSize = tablet ? gfx::Size { 649, 649 } : c.hero;
        // An assertion rather than an expectation, because the lines below dereference the URL.
        ASSERT_TRUE(url);
        EXPECT_EQ(url, asset->assetURLForContainerSize(posterSize));
        EXPECT_NE(url->absoluteString().find(tablet ? "poster-tablet" : "poster-phone"), std::string::npos);
        // The address carries the width in pixels: 375 x 2 = 750 on the phone and 649 x 2 = 1298
        // on the tablet. Sizing by the tablet hero's height of 643 would give 1286 instead.
        EXPECT_NE(url->absoluteString().find(tablet ? "1298" : "750"), std::string::npos) << url->absoluteString();
    }
}

TEST_F(ShowHeroViewTest, PercentagesAreStoredAndSetTheAlphaAtOnce)
{
    auto hero = laidOutHero(fnd::UserInterfaceIdiom::Phone, showContent({}), { 375, 240 });
    // The starting values are only stored: the views keep alpha 1 until the page sets them.
    EXPECT_FLOAT_EQ(hero->fadeMaskViewAlphaPercentage(), 0);
    EXPECT_FLOAT_EQ(hero->tuneInAlphaPercentage(), 1);
    // At this point the getter and the view disagree: the fade's stored percentage is 0 while its
    // layer is fully opaque.
    EXPECT_DOUBLE_EQ(hero->fadeMaskView()->alpha(), 1);
    EXPECT_DOUBLE_EQ(hero->tuneInLabel()->alpha(), 1);

    // 0.5 and 0.25 are exact in binary, so widening the float to the view's double alpha loses
    // nothing and the strict comparisons hold.
    hero->setFadeMaskViewAlphaPercentage(0.5f);
    hero->setTuneInAlphaPercentage(0.25f);
    EXPECT_FLOAT_EQ(hero->fadeMaskViewAlphaPercentage(), 0.5f);
    EXPECT_DOUBLE_EQ(hero->fadeMaskView()->alpha(), 0.5);
    EXPECT_FLOAT_EQ(hero->tuneInAlphaPercentage(), 0.25f);
    EXPECT_DOUBLE_EQ(hero->tuneInLabel()->alpha(), 0.25);
}

TEST_F(ShowHeroViewTest, TuneInTextIsUpperCasedAndReloadedFromTheFullContent)
{
    struct Case {
        const char* tuneIn;
        const char* shown;
    };
    // The accented case fails if upper-casing handles ASCII letters alone, and the empty one must
    // leave the label empty.
    for (const Case& c : { Case { "thursdays 9/8c", "THURSDAYS 9/8C" }, Case { "", "" }, Case { "Été à 21h", "ÉTÉ À 21H" } }) {
        SCOPED_TRACE(c.tuneIn);
        auto hero = laidOutHero(fnd::UserInterfaceIdiom::Phone, showContent({}), { 375, 240 });
        EXPECT_EQ(hero->tuneInLabel()->text(), "");
        hero->setContent(showContent({ { "tunein", c.tuneIn } }));
        EXPECT_EQ(hero->tuneInLabel()->text(), "") << "only reloadTuneInText changes the label";
        hero->reloadTuneInText();
        EXPECT_EQ(hero->tuneInLabel()->text(), c.shown);
    }
}

TEST_F(ShowHeroViewTest, TabletPosterIsASquareFromThePageTopAndTheMasksFollowTheHero)
{
    auto hero = laidOutHero(fnd::UserInterfaceIdiom::Pad, showContent({ { "tunein", "fridays" } }), { 649, 643 });
    // The content does have a tune-in text, yet a tablet hero has no label at all, so callers must
    // expect null here.
    EXPECT_EQ(hero->tuneInLabel(), nullptr);
    EXPECT_EQ(hero->subviews().size(), 4u);
    EXPECT_EQ(hero->fadeMaskView()->backgroundColor(), gfx::Color::clear());
    // The hero starts 60 below the page's top; the poster hangs from the page's top.
    EXPECT_EQ(hero->backgroundImage()->frame(), (gfx::Rect { 0, -60, 649, 649 }));
    EXPECT_EQ(hero->blackBackground()->frame(), hero->backgroundImage()->frame());
    EXPECT_EQ(hero->fadeMaskView()->frame(), hero->backgroundImage()->frame());
    // The flare fills the hero, unlike the poster, which ends at -60 + 649 = 589 in the hero's
    // coordinates, 54 points above its bottom.
    EXPECT_EQ(hero->flareEffectImageView()->frame(), (gfx::Rect { 0, 0, 649, 643 }));
    EXPECT_EQ(maskRect(*hero->backgroundImage()), (gfx::Rect { 0, 0, 649, 649 }));
    EXPECT_EQ(maskRect(*hero->blackBackground()), (gfx::Rect { 0, 0, 649, 649 }));
    EXPECT_EQ(hero->fadeMaskView()->layer().mask(), nullptr);

    // Narrowing the hero also shortens the square poster. A shape layer's path does not stretch
    // with its view, so the masks have to be renewed during layout or they would still measure
    // 649.
    hero->setFrame({ 0, 60, 500, 643 });
    page->layoutIfNeeded();
    EXPECT_EQ(hero->backgroundImage()->frame(), (gfx::Rect { 0, -60, 500, 500 }));
    EXPECT_EQ(maskRect(*hero->backgroundImage()), (gfx::Rect { 0, 0, 500, 500 }));
    EXPECT_EQ(maskRect(*hero->blackBackground()), (gfx::Rect { 0, 0, 500, 500 }));
}

TEST_F(ShowHeroViewTest, CompanionsKeepTheHeroAndThePage)
{
    auto hero = laidOutHero(fnd::UserInterfaceIdiom::Phone, showContent({}), { 375, 240 });
    auto controller = std::make_shared<CRVNShowHeroController>(page, hero);
    auto spacer = CRVNShowHeroFrameScrollContainerView::create(hero);
    EXPECT_EQ(controller->superView(), page);
    EXPECT_EQ(controller->heroView(), hero);
    EXPECT_EQ(spacer->hero(), hero);
    // The page's subview list and the local pointer both own the hero, so both must let go before
    // a weak reference expires. The controller is still alive here, so the check also requires
    // that it does not own the hero.
    hero->removeFromSuperview();
    hero.reset();
    EXPECT_EQ(spacer->hero(), nullptr) << "the spacer keeps its hero weakly";
}

TEST_F(ShowHeroViewTest, PhoneHeroDrawsThePosterUnderItsFadeAndTheWhiteTuneIn)
{
    auto hero = laidOutHero(fnd::UserInterfaceIdiom::Phone, showContent({ { "tunein", "thursdays 9/8c" } }), { 375, 240 });
    const gfx::Color teal = gfx::Color::rgb255(30, 120, 140);
    hero->backgroundImage()->setImage(solidImage({ 375, 240 }, teal));

    // Untouched, the black fade layer covers the poster at alpha 1.
    auto covered = ui::ViewRenderer::imageOfView(*hero, 1);
    // The point lies in the middle of the upper part, well away from the label near the bottom, so
    // no text can affect it.
    EXPECT_EQ(covered->pixelAt(187, 60), gfx::Color::black());

    hero->setFadeMaskViewAlphaPercentage(0);
    auto shown = ui::ViewRenderer::imageOfView(*hero, 1);
    const auto middle = shown->pixelAt(187, 60);
    // The tolerance is two steps of an 8-bit channel, which absorbs rounding in drawing; a black
    // cover would read 0 instead of 120 / 255.
    EXPECT_NEAR(middle.green, teal.green, 2.0 / 255);
    // The poster's brightest channel is 140 / 255, about 0.55, so any pixel above 0.9 in all three
    // channels comes from the text.
    int white = 0;
    const auto label = hero->tuneInLabel()->frame();
    // The picture was drawn at scale 1, so the label's points serve directly as pixel positions.
    for (int y = static_cast<int>(label.minY()); y < static_cast<int>(label.maxY()); ++y) {
        for (int x = static_cast<int>(label.minX()); x < static_cast<int>(label.maxX()); ++x) {
            const auto pixel = shown->pixelAt(x, y);
            white += pixel.red > 0.9 && pixel.green > 0.9 && pixel.blue > 0.9;
        }
    }
    // A low bound, since thin glyphs have many blended edge pixels that stay below 0.9.
    EXPECT_GT(white, 20);
    // The reference is drawn at scale 2, so it is 750 x 480 pixels, unlike the pictures sampled
    // above.
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*hero, 2), "tests/show/snapshots/show-hero-phone-375x240.png");
}

} // namespace
