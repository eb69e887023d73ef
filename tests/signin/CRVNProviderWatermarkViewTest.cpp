#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/net/XmlDictionaryParser.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "signin/CRVNProviderWatermarkView.h"
#include "tests/support/TestHttpServer.h"
#include "util/CRVNDownloadManager.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <gtest/gtest.h>

namespace {

const gfx::Color kRed = gfx::Color::red_();

// A logo of `width` x `height` points: its left half red, its right half transparent.
std::string logoPNG(double width, double height)
{
    gfx::ImageContext canvas({ width, height }, false, 1);
    canvas.context().setFillColor(kRed);
    canvas.context().fillRect({ 0, 0, width / 2, height });
    return canvas.image()->pngData().value();
}

class ProviderWatermarkViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.reply("GET", "/wide.png", qmtest::TestHttpReply::text(logoPNG(30, 10), "image/png"));
        server.reply("GET", "/square.png", qmtest::TestHttpReply::text(logoPNG(20, 20), "image/png"));
        watermark->setFrame({ 0, 0, 160, 53 });
    }

    // The provider list item of the XML, as the provider-list reply gives it.
    std::shared_ptr<const CRVNDistributorsDistributorItem> provider(const std::string& xml) const
    {
        auto reply = net::XmlDictionaryParser::parse("<distributors>" + xml + "</distributors>");
        EXPECT_TRUE(reply.ok());
        CRVNDistributorsParser parser;
        auto model = reply.ok() ? parser.parseDistributors(reply.value()) : nullptr;
        return model && !model->distributor().empty() ? model->distributor()[0] : nullptr;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<CRVNProviderWatermarkView> watermark = CRVNProviderWatermarkView::create();
};

TEST_F(ProviderWatermarkViewTest, TheURLFormShowsTheFetchedLogoTintedBlackAndTakesNoTaps)
{
    watermark->setBlackTint(true);
    watermark->setWaterMarkWithImageURL(server.url("/wide.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    const auto& logoView = watermark->logoImageView();
    ASSERT_TRUE(logoView->image());
    EXPECT_EQ(logoView->image()->pixelAt(2, 5), gfx::Color::black());
    EXPECT_EQ(logoView->image()->pixelAt(25, 5).alpha, 0); // the logo's shape is kept
    EXPECT_FALSE(watermark->isUserInteractionEnabled());
    EXPECT_TRUE(watermark->nameLabel()->isHidden());
    watermark->setBlackTint(false);
    EXPECT_EQ(logoView->image()->pixelAt(2, 5), kRed);

    // No URL shows nothing, and a late delivery of the earlier logo is dropped.
    watermark->setWaterMarkWithImageURL(server.url("/square.png"));
    watermark->setWaterMarkWithImageURL(std::nullopt);
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(logoView->image());
}

TEST_F(ProviderWatermarkViewTest, TheProviderFormShowsTheMainLogoElseTheNameElseNothing)
{
    struct Case {
        const char* name;
        std::string providerId;
        std::string xml; // the provider's list item, none when empty
        bool showsLogo;
        std::string shownName;
    };
    const std::vector<Case> cases {
        { "main logo", "Riverline",
            "<distributor id=\"Riverline\"><name>Riverline Cable</name><thumbnails><thumbnail type=\"selector\">"
                + server.url("/square.png") + "</thumbnail><thumbnail type=\"main\">" + server.url("/wide.png")
                + "</thumbnail></thumbnails></distributor>",
            true, "" },
        { "only a picker logo", "Riverline",
            "<distributor id=\"Riverline\"><name>Riverline Cable</name><thumbnails><thumbnail type=\"selector\">"
                + server.url("/square.png") + "</thumbnail></thumbnails></distributor>",
            false, "Riverline Cable" },
        { "an id without an item", "examplecable", "", false, "examplecable" },
        { "nothing", "", "", false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watermark->setWaterMarkWithProviderId(std::string("previous"), nullptr); // what each case replaces
        watermark->setWaterMarkWithProviderId(c.providerId, c.xml.empty() ? nullptr : provider(c.xml));
        ASSERT_TRUE(loop.runUntilIdle());
        const auto& image = watermark->logoImageView()->image();
        EXPECT_EQ(image != nullptr, c.showsLogo);
        if (c.showsLogo) {
            EXPECT_EQ(crvn_image_view::downloadURL(*watermark->logoImageView()), fnd::URL::parse(server.url("/wide.png")));
        }
        EXPECT_EQ(watermark->nameLabel()->isHidden(), c.shownName.empty());
        EXPECT_EQ(watermark->nameLabel()->text(), c.shownName);
    }
}

TEST_F(ProviderWatermarkViewTest, TheLogoKeepsItsProportionsAgainstTheChosenSide)
{
    watermark->setWaterMarkWithImageURL(server.url("/square.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    struct Case {
        CRVNProviderWatermarkAlignment alignment;
        gfx::Rect frame;
    };
    for (auto c : { Case { CRVNProviderWatermarkAlignmentLeft, { 0, 0, 53, 53 } },
             Case { CRVNProviderWatermarkAlignmentRight, { 107, 0, 53, 53 } },
             Case { CRVNProviderWatermarkAlignmentFill, { 0, 0, 160, 53 } } }) {
        SCOPED_TRACE(c.alignment);
        watermark->setAlignment(c.alignment);
        watermark->layoutIfNeeded();
        EXPECT_EQ(watermark->logoImageView()->frame(), c.frame);
    }
}

} // namespace
