/*
 * Pins down the slate header's layout and texts. One test sets the shared device to tablet and
 * then phone, lays out a header of 600 by 200 points and compares frames; the other fills a header
 * and reads back strings, colours and fonts without a layout. The device setting is process-wide,
 * so the fixture resets it after each test.
 */
#include "player_screens/CRVNVideoOnDemandSlateHeader.h"

#include "platform/foundation/Device.h"
#include "util/CRVNAppFonts.h"

#include <gtest/gtest.h>

namespace {

class SlateHeaderTest : public ::testing::Test {
protected:
    void TearDown() override { fnd::Device::currentDevice().reset(); }
};

TEST_F(SlateHeaderTest, LabelsSitAtTheirInsetsOnPhoneAndTablet)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        // The distances are measured from the header's edges: inset from left and right, statusTop
        // from the top, mainBaseline from the bottom. On the tablet that makes labels 600 - 78 =
        // 522 points wide and a title baseline at 200 - 39 = 161; on the phone the figures are 552
        // and 181.
        double inset, statusTop, mainBaseline;
    };
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Pad, 39, 58, 39 }, Case { fnd::UserInterfaceIdiom::Phone, 24, 14, 19 } }) {
        SCOPED_TRACE(c.inset);
        // Comes before create, so the header sees the idiom both when it is built and when it is
        // laid out.
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto header = CRVNVideoOnDemandSlateHeader::create();
        header->setFrame({ 0, 0, 600, 200 });
        header->updateStatusText("JUST WATCHED");
        header->updateMainTitleTexts({ "S2 E5", "The Long Night" },
            { CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText(),
                CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleSecondText() },
            "Harbour Lights");
        header->layoutIfNeeded();

        ASSERT_EQ(header->subviews().size(), 3u);
        EXPECT_EQ(header->subviews()[0], header->statusLabel());
        EXPECT_EQ(header->subviews()[1], header->secondaryTitleLabel());
        EXPECT_EQ(header->subviews()[2], header->mainTitleLabel());
        for (const auto& label : header->subviews()) {
            EXPECT_DOUBLE_EQ(label->frame().origin.x, c.inset);
            EXPECT_DOUBLE_EQ(label->frame().size.width, 600 - 2 * c.inset);
        }
        const auto status = header->statusLabel()->frame();
        const auto secondary = header->secondaryTitleLabel()->frame();
        const auto main = header->mainTitleLabel()->frame();
        EXPECT_DOUBLE_EQ(status.origin.y, c.statusTop);
        // The titles stand on their text baselines (frames land on half points: scale 2); their
        // descents hang below them.
        const double mainLastBaseline = main.maxY() - header->mainTitleLabel()->lastBaselineOffsetFromBottom();
        const double secondaryLastBaseline = secondary.maxY() - header->secondaryTitleLabel()->lastBaselineOffsetFromBottom();
        // Rounding to half points moves an edge by at most 0.25. The gap between the two titles is
        // measured between two rounded frames, so it is allowed 0.5.
        EXPECT_NEAR(mainLastBaseline, 200 - c.mainBaseline, 0.25);
        EXPECT_GT(main.maxY(), 200 - c.mainBaseline);
        EXPECT_NEAR(secondaryLastBaseline, main.origin.y - 5, 0.5);
        EXPECT_LE(status.maxY(), secondary.minY()) << "the status stays clear of the secondary title";
        EXPECT_EQ(header->backgroundColor(), gfx::Color::black());
    }
}

TEST_F(SlateHeaderTest, TextsColoursAndFonts)
{
    auto header = CRVNVideoOnDemandSlateHeader::create();
    header->updateStatusText("WATCHING NOW");
    header->updateMainTitleTexts({ "S2 E5", "The Long Night" },
        { CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText(),
            CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleSecondText() },
        "Harbour Lights");
    EXPECT_EQ(header->statusLabel()->text(), "WATCHING NOW");
    EXPECT_EQ(header->secondaryTitleLabel()->text(), "HARBOUR LIGHTS");
    // The two parts are joined by one space, while the secondary title is put in capitals.
    EXPECT_EQ(header->mainTitleLabel()->attributedText().string(), "S2 E5 The Long Night");
    EXPECT_EQ(header->statusLabel()->textColor(), gfx::Color::rgb255(153, 153, 153));
    EXPECT_EQ(header->secondaryTitleLabel()->textColor(), gfx::Color::rgb255(9, 183, 194));
    EXPECT_EQ(header->mainTitleLabel()->textColor(), gfx::Color::whiteColor());
    EXPECT_EQ(header->statusLabel()->font().pointSize(), 16);
    EXPECT_EQ(header->secondaryTitleLabel()->font().pointSize(), 13);

    // Fills the same header again: an empty secondary title has to clear the old one, and a single
    // part gets no trailing space.
    header->updateMainTitleTexts({ "Sea Fever" }, { CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText() }, "");
    EXPECT_EQ(header->secondaryTitleLabel()->text(), "");
    EXPECT_EQ(header->mainTitleLabel()->attributedText().string(), "Sea Fever");
}

} // namespace
