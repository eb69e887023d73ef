// The about card: its title and the text's height rule, which follows the description.
#include "feed/QMFeedItemAboutTableViewCell.h"

#include "content/QMShow.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

namespace {

// Makes a new card 375 points wide for each call, so heights from different descriptions compare
// at the same width. The result is the constant of the text's height rule, read straight after
// loading and without a layout pass: the rule must be set by the load itself.
double textHeightFor(const std::string& description, std::string* title = nullptr)
{
    auto show = std::make_shared<QMShow>(nlohmann::json { { "name", "Lantern Bay" }, { "description", description } });
    auto cell = std::make_shared<QMFeedItemAboutTableViewCell>(ui::TableViewCellStyle::Default, "kAboutCell");
    cell->setFrame({ { 0, 0 }, { 375, 200 } });
    cell->loadContentWithContent(show);
    if (title)
        *title = cell->titleLabel()->text();
    return cell->descriptionTextViewHeightConstraint()->constant();
}

TEST(AboutCardTest, TheTextRuleGrowsWithTheDescription)
{
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    std::string title;
    // The empty description gives the baseline, which must still be above 0.
    const double empty = textHeightFor("", &title);
    EXPECT_EQ(title, "About Lantern Bay");
    const double oneLine = textHeightFor("A harbour town.");
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "A harbour town keeps its lighthouse lit while its people keep their secrets. ";
    // Forty sentences of 77 characters make 3080, against 15 for the short text. The factor of 5
    // below leaves ample room for differing font metrics.
    const double many = textHeightFor(longText);
    EXPECT_GT(empty, 0);
    EXPECT_GE(oneLine, empty);
    EXPECT_GT(many, oneLine * 5);
}

} // namespace
