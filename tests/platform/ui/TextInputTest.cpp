#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

class RecordingFieldDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { events.push_back("didBegin"); }
    void textFieldDidEndEditing(TextField&) override { events.push_back("didEnd"); }
    bool textFieldShouldChangeCharactersInRange(TextField&, TextRange range, const std::string& replacement) override
    {
        events.push_back("change " + std::to_string(range.location) + "+" + std::to_string(range.length) + " '" + replacement + "'");
        return replacement != "!"; // refuses exclamation marks
    }
    bool textFieldShouldReturn(TextField& field) override
    {
        events.push_back("return");
        field.resignFirstResponder();
        return true;
    }

    std::vector<std::string> events;
    bool allowBegin = true;
};

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::sharedApplication().reset();
        Screen::mainScreen().setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
        Keyboard::sharedKeyboard().reset();
        window = Window::create({ 0, 0, 375, 667 });
        window->makeKeyAndVisible();
        field = TextField::create({ 20, 100, 300, 40 });
        field->setDelegate(delegate);
        window->addSubview(field);
    }
    void TearDown() override
    {
        if (Responder* responder = Responder::currentFirstResponder())
            responder->resignFirstResponder();
        Keyboard::sharedKeyboard().reset();
        Application::sharedApplication().reset();
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> field;
    std::shared_ptr<RecordingFieldDelegate> delegate = std::make_shared<RecordingFieldDelegate>();
};

TEST_F(TextInputTest, TypingIntoAFieldAsksTheDelegateAndSendsEditingEvents)
{
    std::vector<std::string> controlEvents;
    (void)field->addTarget([&](Control&) { controlEvents.push_back("began"); }, ControlEventEditingDidBegin);
    (void)field->addTarget([&](Control& c) { controlEvents.push_back("changed:" + static_cast<TextField&>(c).text()); }, ControlEventEditingChanged);
    (void)field->addTarget([&](Control&) { controlEvents.push_back("ended"); }, ControlEventEditingDidEnd);
    int notifications = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(UITextFieldTextDidChangeNotification, field.get(),
        [&](const fnd::Notification&) { ++notifications; });

    std::string error;
    ASSERT_TRUE(listdriver::typeText(*field, "ab!c", &error)) << error;
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(controlEvents, (std::vector<std::string> { "began", "changed:a", "changed:ab", "changed:abc" }));
    EXPECT_EQ(notifications, 3);

    field->deleteBackward();
    EXPECT_EQ(field->text(), "ab");
    ASSERT_TRUE(listdriver::pressReturn(*field, &error)) << error;
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "didBegin", "change 0+0 'a'", "change 1+0 'b'", "change 2+0 '!'",
                                    "change 2+0 'c'", "change 2+1 ''", "return", "didEnd" }));
    EXPECT_EQ(controlEvents.back(), "ended");

    // Text set by code sends nothing.
    field->setText("code");
    EXPECT_EQ(notifications, 4);
}

TEST_F(TextInputTest, DeletingBackwardRemovesAWholeCharacter)
{
    field->setText("caf\xC3\xA9");
    ASSERT_TRUE(field->becomeFirstResponder());
    field->deleteBackward();
    EXPECT_EQ(field->text(), "caf");
    field->setSelectedRange({ 0, 0 });
    field->deleteBackward();
    EXPECT_EQ(field->text(), "caf");
}

TEST_F(TextInputTest, ADelegateCanKeepTheFieldFromEditing)
{
    delegate->allowBegin = false;
    std::string error;
    EXPECT_FALSE(listdriver::typeText(*field, "x", &error));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(Keyboard::sharedKeyboard().isVisible());
}

TEST_F(TextInputTest, TheClearButtonShowsWhileEditingAndEmptiesTheField)
{
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setText("query");
    EXPECT_FALSE(field->clearButtonRect());
    ASSERT_TRUE(field->becomeFirstResponder());
    auto clear = field->clearButtonRect();
    ASSERT_TRUE(clear);
    int changes = 0;
    (void)field->addTarget([&](Control&) { ++changes; }, ControlEventEditingChanged);
    gfx::Point inWindow = field->convertPointToView(clear->center(), nullptr);
    ASSERT_TRUE(listdriver::tapAtPoint(*window, inWindow));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(field->clearButtonRect());
}

TEST_F(TextInputTest, PlaceholderShowsUntilThereIsText)
{
    field->setPlaceholder("Search");
    EXPECT_EQ(field->displayedText(), "Search");
    EXPECT_EQ(field->attributedPlaceholder().string(), "Search");
    field->setAttributedPlaceholder(gfx::AttributedString("Find a show", gfx::TextAttributes::withFont(gfx::Font::systemFontOfSize(12), gfx::Color::whiteColor())));
    EXPECT_EQ(field->placeholder(), "Find a show");
    field->setText("x");
    EXPECT_EQ(field->displayedText(), "x");
}

// A screen that lifts its content above the keyboard, as the feedback form and search do.
TEST_F(TextInputTest, KeyboardNotificationsCarryTheFramesThatMoveAView)
{
    auto content = ScrollView::create({ 0, 0, 375, 667 });
    content->setContentSize({ 375, 900 });
    window->insertSubviewAtIndex(content, 0);
    std::vector<std::string> names;
    auto& center = fnd::NotificationCenter::defaultCenter();
    auto willShow = center.addObserverForName(UIKeyboardWillShowNotification, [&](const fnd::Notification& n) {
        names.push_back(n.name);
        auto end = Keyboard::rectFromValue(n.userInfo[std::string(UIKeyboardFrameEndUserInfoKey)]);
        ASSERT_TRUE(end);
        content->setContentInset({ 0, 0, end->height(), 0 });
    });
    auto willHide = center.addObserverForName(UIKeyboardWillHideNotification, [&](const fnd::Notification& n) {
        names.push_back(n.name);
        content->setContentInset({});
    });
    auto did = center.addObserverForName(UIKeyboardDidShowNotification, [&](const fnd::Notification& n) { names.push_back(n.name); });
    auto didHide = center.addObserverForName(UIKeyboardDidHideNotification, [&](const fnd::Notification& n) { names.push_back(n.name); });

    ASSERT_TRUE(listdriver::tapView(*field));
    EXPECT_TRUE(Keyboard::sharedKeyboard().isVisible());
    EXPECT_EQ(Keyboard::sharedKeyboard().frame(), (gfx::Rect { 0, 667 - 216, 375, 216 }));
    EXPECT_EQ(content->contentInset().bottom, 216);
    EXPECT_EQ(names, (std::vector<std::string> { "UIKeyboardWillShowNotification" }));
    loop.runFor(0.25);
    EXPECT_EQ(names.back(), "UIKeyboardDidShowNotification");

    // Dragging a list that dismisses on drag takes the keyboard away.
    content->setKeyboardDismissMode(ScrollViewKeyboardDismissMode::OnDrag);
    listdriver::drag(*window, { 200, 500 }, { 200, 300 }, 0.3, /*hold=*/0.1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(content->contentInset().bottom, 0);
    loop.runFor(0.25);
    EXPECT_EQ(names, (std::vector<std::string> { "UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification",
                         "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification" }));
}

TEST_F(TextInputTest, KeyboardHeightFollowsTheDeviceAndTheAccessoryView)
{
    Screen::mainScreen().setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    auto toolbar = View::create({ 0, 0, 1024, 44 });
    field->setInputAccessoryView(toolbar);
    std::optional<gfx::Rect> begin, end;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(UIKeyboardWillShowNotification, [&](const fnd::Notification& n) {
        begin = Keyboard::rectFromValue(n.userInfo[std::string(UIKeyboardFrameBeginUserInfoKey)]);
        end = Keyboard::rectFromValue(n.userInfo[std::string(UIKeyboardFrameEndUserInfoKey)]);
    });
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(begin && end);
    EXPECT_EQ(*end, (gfx::Rect { 0, 768 - 396, 1024, 396 }));
    EXPECT_EQ(begin->y(), 768);
    Screen::mainScreen().setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
}

TEST_F(TextInputTest, TextViewEditsGrowsItsContentAndFindsCharactersAtPoints)
{
    auto textView = TextView::create({ 0, 200, 200, 100 });
    window->addSubview(textView);
    textView->setText("one");
    double oneLine = textView->contentSize().height;
    EXPECT_GT(oneLine, 16);
    std::string error;
    ASSERT_TRUE(listdriver::typeText(*textView, " two three four five six seven eight nine ten eleven twelve", &error)) << error;
    EXPECT_EQ(textView->text(), "one two three four five six seven eight nine ten eleven twelve");
    // At least three lines now (the 16 points of container inset stay).
    EXPECT_GT(textView->contentSize().height - 16, (oneLine - 16) * 2.5);

    textView->setEditable(false);
    EXPECT_FALSE(textView->isFirstResponder());
    gfx::Rect second = textView->rectForCharacterAtIndex(4);
    EXPECT_EQ(textView->characterIndexAtPoint(second.center()), 4u);
    EXPECT_EQ(textView->characterIndexAtPoint({ 2, 2 }), 0u);
}

} // namespace
