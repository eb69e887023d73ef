/*
 * Checks the bar that tells a viewer which ad is playing, how many there are and how much time is
 * left. The fixture builds one laid-out footer of 667 by 60 on a manual clock, and its two helpers
 * read texts and fonts from the four labels in the same left-to-right order. Texts follow the
 * update calls, while the minimized and maximized states swap fonts and gaps and fade the labels
 * in. Frames are read after layoutIfNeeded(), since new texts or gaps move the labels.
 */
#include "playback/CRVNVideoPlayerAdsFooter.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/ViewAnimation.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Gaps = CRVNVideoPlayerAdsFooter::Gaps;

class CRVNVideoPlayerAdsFooterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        footer = CRVNVideoPlayerAdsFooter::create();
        footer->setFrame({ 0, 0, 667, 60 });
        footer->layoutIfNeeded();
    }

    std::array<std::string, 4> texts() const
    {
        return { footer->currentAdNumber()->text(), footer->adAmountSeparator()->text(), footer->amountAdNumber()->text(),
            footer->currentAdTime()->text() };
    }
    // Name and size of each label's font.
    std::array<std::pair<std::string, double>, 4> fonts() const
    {
        std::array<std::pair<std::string, double>, 4> result;
        const std::array labels { footer->currentAdNumber(), footer->adAmountSeparator(), footer->amountAdNumber(), footer->currentAdTime() };
        for (size_t i = 0; i < labels.size(); ++i)
            result[i] = { labels[i]->font().fontName(), labels[i]->font().pointSize() };
        return result;
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<CRVNVideoPlayerAdsFooter> footer;
};

TEST_F(CRVNVideoPlayerAdsFooterTest, ShowsTheAdNumberTheCountAndTheTimeLeft)
{
    // The count comes first and the current number second, so 3 and 2 read "2 of 3". The 15.9
    // seconds are cut to 15, not rounded to 16.
    footer->updateAdsBar(3, 2, 15.9);
    EXPECT_EQ(texts(), (std::array<std::string, 4> { "2", "of", "3", "00:15 remaining" }));

    // 3725 is 1 * 3600 + 2 * 60 + 5, hence 1:02:05. The hours appear once there is at least one,
    // and the call without a time below leaves this text standing.
    footer->updateAdsRemainingTimeInSeconds(3725);
    EXPECT_EQ(texts(), (std::array<std::string, 4> { "2", "of", "3", "1:02:05 remaining" }));
    footer->updateAdsBar(4, 3);
    EXPECT_EQ(texts(), (std::array<std::string, 4> { "3", "of", "4", "1:02:05 remaining" }));

    // The ads a cast receiver plays come with -1: no time at all.
    footer->updateAdsBar(3, 1, -1);
    EXPECT_EQ(texts(), (std::array<std::string, 4> { "1", "of", "3", "" }));
}

// Seconds are cut to a whole number, but the sign is looked at first: -0.5 gives no text although
// cutting it would give 0. Not-a-number gives no text either. Huge values stop at 2147483647
// seconds, the largest signed 32-bit number, which is 596523 * 3600 + 14 * 60 + 7.
TEST_F(CRVNVideoPlayerAdsFooterTest, TimesOutsideTheLabelsRangeReadAsNothingOrItsLargestValue)
{
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case c : { Case { 0, "00:00 remaining" }, Case { 0.99, "00:00 remaining" }, Case { -0.5, "" },
             Case { std::nan(""), "" }, Case { 1e300, "596523:14:07 remaining" } }) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(CRVNVideoPlayerAdsFooter::remainingTimeText(c.seconds), c.text);
    }
}

TEST_F(CRVNVideoPlayerAdsFooterTest, SwitchesBetweenItsTwoLooksEachTimeFadingTheLabelsIn)
{
    const std::pair<std::string, double> black { "AvenirLTPro-Black", 12 }, book { "AvenirLTPro-Book", 12 };
    EXPECT_EQ(fonts(), (std::array { black, black, black, book }));
    EXPECT_EQ(footer->gaps(), CRVNVideoPlayerAdsFooter::kMaximizedGaps);

    footer->updateAdsBar(3, 2, 15);
    footer->layoutIfNeeded();
    const double maximizedX = footer->currentAdNumber()->frame().origin.x;
    EXPECT_EQ(maximizedX, 20);
    EXPECT_EQ(footer->adAmountSeparator()->frame().origin.x, footer->currentAdNumber()->frame().maxX() + 2);
    EXPECT_EQ(footer->currentAdTime()->frame().origin.x, footer->amountAdNumber()->frame().maxX() + 6);
    EXPECT_EQ(footer->currentAdTime()->frame().maxY(), 60 - 13);

    loop.runFor(1);
    footer->setFooterToMinimizedState();
    EXPECT_EQ(footer->adInfoView()->alpha(), 1); // the model value; the picture fades
    EXPECT_EQ(ui::ViewAnimation::presentationAlpha(*footer->adInfoView()), 0);
    const std::pair<std::string, double> flama { "FlamaSemicondensed-Bold", 5 };
    EXPECT_EQ(fonts(), (std::array { flama, flama, flama, flama }));
    // Half of each maximized gap of 20, 2, 2 and 6. The frame moves to the new left gap of 10 at
    // the next layout.
    EXPECT_EQ(footer->gaps(), (Gaps { 10, 1, 1, 3 }));
    footer->layoutIfNeeded();
    EXPECT_EQ(footer->currentAdNumber()->frame().origin.x, 10);
    loop.runFor(CRVNVideoPlayerAdsFooter::kFadeInDuration);
    EXPECT_EQ(ui::ViewAnimation::presentationAlpha(*footer->adInfoView()), 1);

    footer->setFooterToMaximizedState();
    EXPECT_EQ(ui::ViewAnimation::presentationAlpha(*footer->adInfoView()), 0);
    EXPECT_EQ(fonts(), (std::array { black, black, black, book }));
    EXPECT_EQ(footer->gaps(), (Gaps { 20, 2, 2, 6 }));
    loop.runFor(CRVNVideoPlayerAdsFooter::kFadeInDuration);
    EXPECT_EQ(ui::ViewAnimation::presentationAlpha(*footer->adInfoView()), 1);

    // The clickable flag changes nothing that shows.
    footer->setIsClickable(true);
    EXPECT_TRUE(footer->isClickable());
    EXPECT_EQ(footer->currentAdNumber()->frame().origin.x, maximizedX);
}

} // namespace
