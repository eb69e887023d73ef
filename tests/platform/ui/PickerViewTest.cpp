/*
 * Checks a picker's selection from three sides: rows chosen in code, rows chosen by dragging or
 * tapping, and the labels drawn around the choice. One object is both data source and delegate, so
 * a test can change the titles under the picker and read back what it was told. Gestures are
 * played against a hand-driven run loop, and the shared application is reset at both ends of a
 * test so that no state passes to the next.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// The stream-quality choice of the settings: one column of three titles.
class Qualities : public PickerViewDataSource, public PickerViewDelegate {
public:
    int pickerViewNumberOfRowsInComponent(PickerView&, int) override { return static_cast<int>(titles.size()); }
    // A row outside the titles makes at() throw, so a picker that asks beyond the current count
    // fails the test instead of reading stray memory.
    std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int) override { return titles.at(static_cast<size_t>(row)); }
    void pickerViewDidSelectRow(PickerView&, int row, int component) override { chosen.push_back({ row, component }); }

    std::vector<std::string> titles { "LOW", "MEDIUM", "HIGH" };
    // Pairs of row and component, in the order the picker reported them.
    std::vector<std::pair<int, int>> chosen;
};

TEST(PickerViewTest, DraggingAndTappingChooseRowsAndTellTheDelegateButCodeDoesNot)
{
    // Declared first, so it is destroyed last, after the window and the picker.
    fnd::testing::ManualRunLoop loop;
    Application::sharedApplication().reset();
    auto window = Window::create({ 0, 0, 375, 667 });
    window->makeKeyAndVisible();
    auto picker = PickerView::create({ 0, 451, 375, 216 });
    auto qualities = std::make_shared<Qualities>();
    picker->setDataSource(qualities);
    picker->setDelegate(qualities);
    window->addSubview(picker);

    // The data source does not answer how many components there are, so this is the picker's
    // default.
    EXPECT_EQ(picker->numberOfComponents(), 1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    picker->selectRow(2, 0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_TRUE(qualities->chosen.empty());

    // Two row heights down (after the 10-point start) brings the first row back into the band.
    listdriver::drag(*window, { 180, 500 }, { 180, 500 + 10 + 2 * PickerView::kDefaultRowHeight }, 0.3, /*hold=*/0.1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // A tap on the row below the band picks it (a moment later, so that it is a tap of its own).
    loop.runFor(0.5);
    // The picker's top is at 451 and half its height of 216 is 108, so the band's middle is at 559
    // and the next row's one row height lower.
    ASSERT_TRUE(listdriver::tapAtPoint(*window, { 180, 451 + 108 + PickerView::kDefaultRowHeight }));
    EXPECT_EQ(picker->selectedRowInComponent(0), 1);
    // The drag comes first and the tap second; the earlier selectRow(2, 0) left no entry.
    EXPECT_EQ(qualities->chosen, (std::vector<std::pair<int, int>> { { 0, 0 }, { 1, 0 } }));
    EXPECT_EQ(picker->titleForRow(1, 0), "MEDIUM");

    // Fewer rows after a reload keep the choice within them.
    picker->selectRow(2, 0);
    // Row 2 is chosen while only row 0 remains, so the reload has to pull the choice back.
    qualities->titles = { "AUTO" };
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    Application::sharedApplication().reset();
}

TEST(PickerViewTest, ShowsTheRowsAroundTheChoiceWithTheChosenOneInTheBand)
{
    fnd::testing::ManualRunLoop loop;
    Application::sharedApplication().reset();
    auto window = Window::create({ 0, 0, 375, 667 });
    window->makeKeyAndVisible();
    auto picker = PickerView::create({ 0, 451, 375, 216 });
    auto qualities = std::make_shared<Qualities>();
    qualities->titles = { "A", "B", "C", "D", "E", "F", "G", "H", "I" };
    picker->setDataSource(qualities);
    picker->setDelegate(qualities);
    window->addSubview(picker);
    picker->selectRow(5, 0);
    window->layoutIfNeeded();

    std::vector<std::string> shown;
    std::shared_ptr<Label> chosen;
    for (const auto& view : picker->subviews()) {
        auto label = std::dynamic_pointer_cast<Label>(view);
        if (!label)
            continue;
        shown.push_back(label->text());
        // Label frames are in the picker's own coordinates, where the band's middle is 216 / 2 =
        // 108.
        if (label->frame().center().y == 108)
            chosen = label;
    }
    // The choice is index 5, so three rows on either side give indexes 2 to 8, C to I.
    EXPECT_EQ(shown, (std::vector<std::string> { "C", "D", "E", "F", "G", "H", "I" }));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->text(), "F");
    EXPECT_EQ(chosen->textColor(), gfx::Color::black());

    // A new choice moves the rows.
    picker->selectRow(0, 0);
    window->layoutIfNeeded();
    shown.clear();
    for (const auto& view : picker->subviews())
        if (auto label = std::dynamic_pointer_cast<Label>(view))
            shown.push_back(label->text());
    // Nothing lies above index 0, which leaves the choice and the three rows below it.
    EXPECT_EQ(shown, (std::vector<std::string> { "A", "B", "C", "D" }));
    Application::sharedApplication().reset();
}

} // namespace
