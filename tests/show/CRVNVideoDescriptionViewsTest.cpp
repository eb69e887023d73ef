// The ready-made description views: what each holds and how it lays out on a phone and a tablet,
// with and without a description and a sponsor logo.
#include "show/CRVNShowNavView.h"
#include "show/CRVNVideoDescriptionBody.h"
#include "show/CRVNVideoDescriptionHeader.h"

#include "platform/foundation/Device.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/LayoutConstraint.h"

#include <gtest/gtest.h>

namespace {

// Draws a plain black picture. Its proportions are what count for the description body, where they
// decide the width of the logo view.
std::shared_ptr<gfx::Image> logoImage(gfx::Size size)
{
    gfx::ImageContext canvas(size, true, 1);
    canvas.context().setFillColor(gfx::Color::black());
    canvas.context().fillRect({ 0, 0, size.width, size.height });
    return canvas.image();
}

// The view added to a holder, pinned to its top and sides (its height left to its content), then
// laid out by its own setupConstraints.
template<typename ViewType>
void layOut(const std::shared_ptr<ViewType>& view, double width)
{
    auto holder = ui::View::create({ 0, 0, width, 1000 });
    holder->addSubview(view);
    // Has to be off before the pins are added, or constraints derived from the view's own frame
    // would compete with them.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The vertical format has no closing bar, and that is what leaves the bottom edge free.
    for (const char* format : { "H:|[item]|", "V:|[item]" })
        holder->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, { { "item", view } }));
    // Adds the view's inner constraints before the single layout pass, which then solves them
    // together with the pins.
    view->setupConstraints();
    holder->layoutIfNeeded();
}

class VideoDescriptionViewsTest : public ::testing::Test {
protected:
    // The device object is shared by the process and some tests here switch it to a tablet, so
    // each test hands it back as a phone.
    void TearDown() override { fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone); }
};

// The logo keeps its proportions at a height fixed by the device: 20 x 90 / 30 = 60 wide on the
// phone and 25 x 50 / 25 = 50 on the tablet. Without a logo the width is 0, but the row keeps its
// height of 20 and its gap of 14.
TEST_F(VideoDescriptionViewsTest, BodyPlacesTheSponsorRowUnderTheDescriptionOnEitherDevice)
{
    struct Case {
        const char* name;
        fnd::UserInterfaceIdiom idiom;
        std::optional<std::string> description;
        std::optional<gfx::Size> logo;
        double logoHeight, logoWidth, logoGap;
    };
    const Case cases[] = {
        { "phone, no description, no logo", fnd::UserInterfaceIdiom::Phone, std::nullopt, std::nullopt, 20, 0, 14 },
        { "phone with a 3:1 logo", fnd::UserInterfaceIdiom::Phone, "A storm.", gfx::Size { 90, 30 }, 20, 60, 14 },
        { "tablet with a 2:1 logo", fnd::UserInterfaceIdiom::Pad, "A storm. The harbour floods and the lantern goes out.", gfx::Size { 50, 25 }, 25, 50, 33 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the body is created and laid out, because the row's height and gap
        // depend on it.
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto body = CRVNVideoDescriptionBody::create("S2 E4 | Aired 03/12", c.description, "Sponsored by",
            c.logo ? logoImage(*c.logo) : nullptr);
        layOut(body, c.idiom == fnd::UserInterfaceIdiom::Pad ? 600.0 : 375.0);
        const auto info = body->infoView();
        EXPECT_EQ(body->backgroundColor(), gfx::Color::whiteColor());
        EXPECT_EQ(info->frame().size.width, body->frame().width());
        // The information view ends exactly where the body does, so the text and the sponsor row
        // alone decide the body's height.
        EXPECT_DOUBLE_EQ(info->frame().maxY(), body->frame().height());
        // A missing description gives an empty label, not a missing one, so the rows below it
        // still have something to hang from.
        EXPECT_EQ(info->descriptionLabel()->attributedText().string(), c.description.value_or(""));
        // Zero means no limit on lines, so a long description wraps and pushes the sponsor row
        // down.
        EXPECT_EQ(info->descriptionLabel()->numberOfLines(), 0);

        const auto line = info->tvShowInfoLabel()->frame();
        const auto description = info->descriptionLabel()->frame();
        const auto sponsor = info->sponsoredByLabel()->frame();
        const auto logo = info->sponsorLogoImageView()->frame();
        EXPECT_DOUBLE_EQ(line.minY(), 0);
        EXPECT_DOUBLE_EQ(line.minX(), 22);
        EXPECT_DOUBLE_EQ(description.minY(), line.maxY() + 7);
        EXPECT_DOUBLE_EQ(description.minX(), 22);
        // The right margin of 74 is wider than the left one of 22: a 375-point phone leaves the
        // text 375 - 22 - 74 = 279 points.
        EXPECT_DOUBLE_EQ(description.maxX(), info->frame().width() - 74);
        EXPECT_DOUBLE_EQ(logo.minY(), description.maxY() + c.logoGap);
        EXPECT_DOUBLE_EQ(logo.height(), c.logoHeight);
        EXPECT_DOUBLE_EQ(logo.width(), c.logoWidth);
        EXPECT_DOUBLE_EQ(logo.minX(), sponsor.maxX() + 3);
        EXPECT_DOUBLE_EQ(sponsor.minX(), 22);
        EXPECT_DOUBLE_EQ(sponsor.midY(), logo.midY());
        EXPECT_DOUBLE_EQ(logo.maxY(), info->frame().height() - 20);
        // The static height follows the current device, so it is read while this case's idiom is
        // still set.
        EXPECT_EQ(CRVNVideoDescriptionBodyInfoView::sponsorHeight(), static_cast<long>(c.logoHeight));
    }
}

// The fade goes to the inner view while the body itself stays at 1, so the body's white background
// does not fade with the text.
TEST_F(VideoDescriptionViewsTest, BodyContentAlphaIsTheInformationViews)
{
    auto body = CRVNVideoDescriptionBody::create(std::nullopt, std::nullopt, std::nullopt, nullptr);
    body->setContentAlpha(0.25);
    EXPECT_DOUBLE_EQ(body->infoView()->alpha(), 0.25);
    EXPECT_DOUBLE_EQ(body->alpha(), 1);
}

TEST_F(VideoDescriptionViewsTest, HeaderStacksItsTitlesBesideTheShareButton)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    auto header = CRVNVideoDescriptionHeader::create("SEASON 2", "The Lantern Goes Out");
    // Compares the same objects in order, so it fixes both which subviews exist and how they are
    // stacked, with the share button at the back.
    EXPECT_EQ(header->subviews(), (std::vector<std::shared_ptr<ui::View>> { header->shareButton(), header->titleLabel(), header->mainVisualTitleLabel() }));
    layOut(header, 600);
    // The button is 17 by 22 and keeps 22 points from the right edge: x = 600 - 22 - 17 = 561.
    EXPECT_EQ(header->shareButton()->frame(), (gfx::Rect { 600 - 22 - 17, 22, 17, 22 }));
    const auto title = header->titleLabel()->frame();
    const auto main = header->mainVisualTitleLabel()->frame();
    EXPECT_EQ(title.origin, (gfx::Point { 22, 22 }));
    // The main title starts right where the first one ends, with no gap, so its position follows
    // the first title's height.
    EXPECT_EQ(main.origin, (gfx::Point { 22, title.maxY() }));
    EXPECT_DOUBLE_EQ(header->frame().height(), main.maxY() + 18);
    EXPECT_EQ(header->mainVisualTitleLabel()->font().fontName(), "FlamaSemicondensed-Bold");
    EXPECT_DOUBLE_EQ(header->mainVisualTitleLabel()->font().pointSize(), 25);
    EXPECT_EQ(header->titleLabel()->textColor(), gfx::Color::rgb255(37, 37, 37));
}

TEST_F(VideoDescriptionViewsTest, ShowNavViewCentresItsSampleTitleBetweenTheButtons)
{
    auto nav = CRVNShowNavView::create(logoImage({ 10, 10 }));
    auto holder = ui::View::create({ 0, 0, 375, 80 });
    holder->addSubview(nav);
    // This view gets a fixed frame instead of going through layOut, as it fills the bar's whole 80
    // points rather than taking its height from its content.
    nav->setFrame({ 0, 0, 375, 80 });
    nav->setupConstraints();
    holder->layoutIfNeeded();
    EXPECT_EQ(nav->titleLabel()->text(), "SHOW NAME");
    EXPECT_EQ(nav->titleLabel()->textColor(), gfx::Color::whiteColor());
    EXPECT_EQ(nav->backgroundImageView()->frame(), (gfx::Rect { 0, 0, 375, 80 }));
    EXPECT_DOUBLE_EQ(nav->titleLabel()->frame().midX(), 375.0 / 2);
    // The centre line lies at 50, ten points below the middle of the 80-point bar; both buttons
    // share it with the title.
    EXPECT_DOUBLE_EQ(nav->titleLabel()->frame().midY(), 50);
    EXPECT_DOUBLE_EQ(nav->backButton()->frame().minX(), 20);
    // Mirrors the back button's margin of 20, so the sharing button ends at 375 - 20 = 355.
    EXPECT_DOUBLE_EQ(nav->sharingButton()->frame().maxX(), 375 - 20);
    EXPECT_DOUBLE_EQ(nav->backButton()->frame().midY(), 50);
    EXPECT_DOUBLE_EQ(nav->sharingButton()->frame().midY(), 50);
    EXPECT_EQ(nav->backButton()->imageForState(ui::ControlStateNormal)->name(), "Show-BackButton");
}

} // namespace
