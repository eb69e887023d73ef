/*
 * Checks what the provider watermark shows and when a tap on it is reported. A small XML provider
 * list goes through the real parser to give the item, a local server serves generated logos, and
 * fill hands both to the view, runs the loop until idle and lays the view out. Filling takes
 * effect on the run loop and not inside the call, so a test reads the view only after the loop has
 * run. The same view and delegate serve a whole test, which lets later fills show that earlier
 * content was removed.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/XmlDictionaryParser.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "signin/CRVNProviderWatermarkView.h"
#include "tests/support/TestHttpServer.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <gtest/gtest.h>

namespace {

const gfx::Color kRed = gfx::Color::red_();

// A logo of `width` x `height` points: its left half red, its right half transparent.
std::string logoPNG(double width, double height)
{
    // At scale 1 a point is one pixel, so in the 300 x 100 logo x = 2 is red and x = 250 lies past
    // the edge at 150 and is clear.
    gfx::ImageContext canvas({ width, height }, false, 1);
    canvas.context().setFillColor(kRed);
    canvas.context().fillRect({ 0, 0, width / 2, height });
    return canvas.image()->pngData().value();
}

class RecordingDelegate : public CRVNProviderWatermarkViewDelegate {
public:
    void providerWatermarkButtonTappedWithId(const std::string& providerId) override { taps.push_back(providerId); }
    std::vector<std::string> taps;
};

class ProviderWatermarkViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.reply("GET", "/wide.png", qmtest::TestHttpReply::text(logoPNG(300, 100), "image/png"));
        server.reply("GET", "/square.png", qmtest::TestHttpReply::text(logoPNG(20, 20), "image/png"));
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->makeKeyAndVisible();
        // At a height of 53 a 3:1 logo is 159 wide, one point less than this frame. That small gap
        // is what tells a logo kept in proportion from one that fills the view.
        watermark->setFrame({ 10, 10, 160, 53 });
        watermark->setDelegate(delegate);
        window->addSubview(watermark);
    }

    // The provider list item: its name, its main logo and its web address, each left out when empty.
    std::shared_ptr<const CRVNDistributorsDistributorItem> provider(const std::string& name, const std::string& logo, const std::string& link) const
    {
        std::string xml = "<distributors><distributor id=\"Riverline\">";
        if (!name.empty())
            xml += "<name>" + name + "</name>";
        if (!link.empty())
            xml += "<link href=\"" + link + "\">" + link + "</link>"; // plain text would be no link item
        // The selector logo is always present, so a test without a main logo also shows that the
        // view does not fall back to this one.
        xml += "<thumbnails><thumbnail type=\"selector\">" + server.url("/square.png") + "</thumbnail>";
        if (!logo.empty())
            xml += "<thumbnail type=\"main\">" + server.url(logo) + "</thumbnail>";
        xml += "</thumbnails></distributor></distributors>";
        auto reply = net::XmlDictionaryParser::parse(xml);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. A failed parse therefore carries on and gives null.
        EXPECT_TRUE(reply.ok());
        CRVNDistributorsParser parser;
        auto model = reply.ok() ? parser.parseDistributors(reply.value()) : nullptr;
        return model && !model->distributor().empty() ? model->distributor()[0] : nullptr;
    }

    void fill(const std::string& providerId, const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
    {
        watermark->setWaterMarkWithProviderId(providerId, item);
        // The logo arrives through the run loop, so layout comes after it; the other way round the
        // frames would be those from before the logo.
        ASSERT_TRUE(loop.runUntilIdle());
        watermark->layoutIfNeeded();
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<CRVNProviderWatermarkView> watermark = CRVNProviderWatermarkView::create();
};

TEST_F(ProviderWatermarkViewTest, TheURLFormShowsTheStoredLogoAsABlackSilhouetteThatTakesNoTaps)
{
    // Set before the fill, so the logo is already turned black when it is stored in the image
    // view.
    watermark->setBlackTint(true);
    watermark->setWaterMarkWithImageURL(server.url("/wide.png"));
    EXPECT_FALSE(watermark->currentProviderView()); // filled on the run loop, after the call
    ASSERT_TRUE(loop.runUntilIdle());
    const auto logoView = watermark->providerImageView();
    ASSERT_TRUE(logoView && logoView->image());
    EXPECT_EQ(watermark->currentProviderView(), logoView);
    // This pixel was red in the served file, so black here shows that the image itself was
    // recoloured and not only the view's tint.
    EXPECT_EQ(logoView->image()->pixelAt(2, 5), gfx::Color::black());
    EXPECT_EQ(logoView->image()->pixelAt(250, 5).alpha, 0); // the logo's shape is kept
    EXPECT_EQ(logoView->tintColor(), gfx::Color::black());
    EXPECT_DOUBLE_EQ(logoView->alpha(), 1);
    watermark->setDelegate(delegate);
    driver.tapView(*logoView);
    // The delegate is set and the logo tapped, yet nothing is reported: the URL form has no
    // provider to report.
    EXPECT_TRUE(delegate->taps.empty());
}

TEST_F(ProviderWatermarkViewTest, TheLogoFadesInAtItsOwnProportionsOutsideFill)
{
    fill("Riverline", provider("Riverline Cable", "/wide.png", ""));
    const auto logoView = watermark->providerImageView();
    ASSERT_TRUE(watermark->aspectRatioConstraint());
    // 300 / 100 gives 3, and 53 x 3 gives the width of 159 in the frame below.
    EXPECT_FLOAT_EQ(static_cast<float>(watermark->aspectRatioConstraint()->multiplier()), 3.0f);
    EXPECT_EQ(logoView->frame(), gfx::Rect(0, 0, 159, 53));
    EXPECT_DOUBLE_EQ(logoView->alpha(), 1);
    EXPECT_EQ(crvn_image_view::downloadURL(*logoView), fnd::URL::parse(server.url("/wide.png")));

    // Fill drops the proportions: the square logo is stretched over the whole 160 x 53 and needs
    // no ratio constraint.
    watermark->setAlignment(CRVNProviderWatermarkAlignmentFill);
    fill("Riverline", provider("Riverline Cable", "/square.png", ""));
    EXPECT_FALSE(watermark->aspectRatioConstraint());
    EXPECT_EQ(watermark->providerImageView()->frame(), gfx::Rect(0, 0, 160, 53));
    EXPECT_FALSE(logoView->superview()); // the earlier logo went

    // A size with a zero side has no usable ratio (0 / 50 is zero, 50 / 0 is not finite), so 3 is
    // used instead.
    EXPECT_FLOAT_EQ(CRVNProviderWatermarkView::aspectRatioOf({ 0, 50 }), 3.0f);
    EXPECT_FLOAT_EQ(CRVNProviderWatermarkView::aspectRatioOf({ 50, 0 }), 3.0f);
}

TEST_F(ProviderWatermarkViewTest, WithoutALogoTheNameShowsAndWithoutAnItemNothing)
{
    fill("Riverline", provider("Riverline Cable", "", ""));
    const auto button = watermark->providerButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(watermark->currentProviderView(), button);
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "Riverline Cable");
    EXPECT_EQ(button->titleLabel()->font().pointSize(), CRVNProviderWatermarkView::kNameFontSize);
    EXPECT_EQ(button->frame(), gfx::Rect(0, 0, 160, 53));

    // An item without a name still gets its button, only with an empty title; the view is cleared
    // only when there is no item.
    fill("Nameless", provider("", "", ""));
    EXPECT_EQ(watermark->providerButton()->titleForState(ui::ControlStateNormal), "");

    // The id alone is not shown; an empty id without an item clears the view.
    for (const char* id : { "examplecable", "" }) {
        // Each round first shows a name, so that the empty view afterwards proves something was
        // removed.
        fill("Riverline", provider("Riverline Cable", "", ""));
        fill(id, nullptr);
        EXPECT_FALSE(watermark->currentProviderView());
        EXPECT_TRUE(watermark->subviews().empty());
    }
}

TEST_F(ProviderWatermarkViewTest, TheLastOfTwoFillsStays)
{
    // Both fills are requested before the loop runs, so the first is still pending when the second
    // arrives. Its logo must not turn up later beside or in place of the second provider's name.
    watermark->setWaterMarkWithProviderId(std::string("Riverline"), provider("Riverline Cable", "/wide.png", ""));
    watermark->setWaterMarkWithProviderId(std::string("Harbor"), provider("Harbor Fiber", "", ""));
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_TRUE(watermark->currentProviderView());
    EXPECT_EQ(watermark->currentProviderView(), watermark->providerButton());
    EXPECT_EQ(watermark->subviews().size(), 1u);
    // The id is the one passed with the fill, as the item itself carries "Riverline".
    EXPECT_EQ(watermark->providerId(), "Harbor");
}

TEST_F(ProviderWatermarkViewTest, ATapReportsTheIdOnlyWhenTheProviderHasAValidWebAddress)
{
    struct Case {
        const char* name;
        std::string logo;
        std::string link;
        bool reports;
    };
    // Logo and name are each tried with and without a usable address, since they are shown by
    // different views. "not a web address" does produce a link item, so it tests the address and
    // not just the link's presence.
    for (const auto& c : { Case { "logo, valid address", "/wide.png", "https://www.riverline.example/tv", true },
             Case { "logo, no address", "/wide.png", "not a web address", false },
             Case { "name, valid address", "", "https://www.riverline.example/tv", true },
             Case { "name, no address", "", "", false } }) {
        SCOPED_TRACE(c.name);
        // One delegate serves all four cases, so taps left from the previous case would spoil the
        // comparison.
        delegate->taps.clear();
        fill("Riverline", provider("Riverline Cable", c.logo, c.link));
        ASSERT_TRUE(watermark->currentProviderView());
        // The tap must land in every case; otherwise an empty list could just mean that nothing
        // was hit.
        EXPECT_TRUE(driver.tapView(*watermark->currentProviderView())) << driver.lastError();
        ASSERT_TRUE(loop.runUntilIdle());
        EXPECT_EQ(delegate->taps, c.reports ? std::vector<std::string> { "Riverline" } : std::vector<std::string> {});
    }
}

} // namespace
