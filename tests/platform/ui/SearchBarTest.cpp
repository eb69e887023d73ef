/*
 * Checks a search bar through the events its user causes: taps from a test driver and edits on its
 * text field turn into delegate calls, logged as strings to compare in order. The fixture builds
 * the window and bar, but a test must call show() before it taps or reads frames. The last test
 * covers styling rules that depend on the enclosing view.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

class RecordingSearchDelegate : public SearchBarDelegate {
public:
    void searchBarTextDidBeginEditing(SearchBar&) override { events.push_back("begin"); }
    void searchBarTextDidEndEditing(SearchBar&) override { events.push_back("end"); }
    // The text is part of the entry, so the log shows what the field held at each change.
    void searchBarTextDidChange(SearchBar&, const std::string& text) override { events.push_back("change " + text); }
    void searchBarSearchButtonClicked(SearchBar&) override { events.push_back("search"); }
    void searchBarCancelButtonClicked(SearchBar&) override { events.push_back("cancel"); }
    std::vector<std::string> events;
};

class SearchBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window and bar are members and so exist before this reset; the window is made key
        // only later, in show().
        Application::sharedApplication().reset();
        bar->setDelegate(delegate);
        bar->setPlaceholder("Type to search");
    }
    void TearDown() override
    {
        // Appearance rules are global, so one left behind would style the views of later tests.
        Appearance::resetAll();
        Application::sharedApplication().reset();
    }
    // Kept out of SetUp so that a test can register appearance rules before the bar goes on
    // screen. Layout is forced because taps and frame checks need final positions.
    void show()
    {
        window->addSubview(bar);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window = Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<SearchBar> bar = SearchBar::create({ 0, 20, 320, SearchBar::kHeight });
    std::shared_ptr<RecordingSearchDelegate> delegate = std::make_shared<RecordingSearchDelegate>();
    TestDriver driver;
};

} // namespace

TEST_F(SearchBarTest, TypingIsReportedChangeByChangeAndTextSetByCodeIsQuiet)
{
    show();
    EXPECT_EQ(bar->searchField()->placeholder(), "Type to search");
    ASSERT_TRUE(driver.tapView(*bar->searchField())) << driver.lastError();
    bar->searchField()->insertText("c");
    bar->searchField()->insertText("o");
    bar->searchField()->deleteBackward();
    // This must leave no entry between the last change and the search, although the field is being
    // edited.
    bar->setText("quiet");
    bar->searchField()->pressReturn();
    bar->resignFirstResponder();
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "begin", "change c", "change co", "change c", "search", "end" }));
    EXPECT_EQ(bar->text(), "quiet");
}

TEST_F(SearchBarTest, TheMagnifierFollowsTheLeftViewModeAndTheCancelButtonReports)
{
    show();
    EXPECT_FALSE(bar->magnifierView()->isHidden());
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    // The mode is set on the text field, but the bar's own magnifier view has to follow it at the
    // next layout.
    bar->searchField()->setLeftViewMode(TextFieldViewMode::Never);
    bar->setShowsCancelButton(true);
    window->layoutIfNeeded();
    EXPECT_TRUE(bar->magnifierView()->isHidden());
    // The field has to give up width, so that it ends before the button starts.
    EXPECT_LT(bar->searchField()->frame().maxX(), bar->cancelButton()->frame().x());
    ASSERT_TRUE(driver.tapView(*bar->cancelButton())) << driver.lastError();
    // Editing never began, so cancelling must not report an end.
    EXPECT_EQ(delegate->events, std::vector<std::string> { "cancel" });
}

TEST_F(SearchBarTest, SearchFieldsTakeTheirAppearanceWhenTheyComeOnScreen)
{
    const auto font = gfx::Font::systemFontOfSize(20);
    Appearance::appearanceForClassWhenContainedIn("TextField", { "SearchBar" }).setValue("font", [font](View& view) {
        if (auto* field = dynamic_cast<TextField*>(&view))
            field->setFont(font);
    });
    // A field of the same class outside any search bar, to show that the rule is limited to its
    // container.
    auto plainField = TextField::create({ 0, 100, 100, 30 });
    window->addSubview(plainField);
    // The bar was built before the rule was registered, so the font can arrive only as the bar
    // comes on screen.
    show();
    EXPECT_EQ(bar->searchField()->font(), font);
    EXPECT_FALSE(plainField->font() == font);
}
