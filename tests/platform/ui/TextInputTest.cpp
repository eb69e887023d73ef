/*
 * Puts text fields and text views in a key window, drives them by focus, typing, taps and drags,
 * and checks what comes out: delegate calls, control events, notifications, the keyboard's frame
 * and the views placed with it. Focus is the hinge: becoming first responder shows the shared
 * keyboard, and resigning hides it. The will-show and will-hide notifications arrive during that
 * call, but the did-show and did-hide ones need the manual loop to run. Screen, keyboard and
 * application are shared state, so the fixture resets them around each test.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Writes each callback into one list, so a test can check the order across different kinds of
// call. It also steers the field: allowBegin decides whether editing may start, and a replacement
// of exactly "!" is refused.
class RecordingFieldDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { events.push_back("didBegin"); }
    void textFieldDidEndEditing(TextField&) override { events.push_back("didEnd"); }
    bool textFieldShouldChangeCharactersInRange(TextField&, TextRange range, const std::string& replacement) override
    {
        // Written as location+length and the replacement: typing b after a gives "change 1+0 'b'",
        // and deleting the third character gives "change 2+1 ''".
        events.push_back("change " + std::to_string(range.location) + "+" + std::to_string(range.length) + " '" + replacement + "'");
        return replacement != "!"; // refuses exclamation marks
    }
    bool textFieldShouldReturn(TextField& field) override
    {
        events.push_back("return");
        // Giving up focus inside the callback makes "didEnd" follow "return" in the list.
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
        // Shared state comes first: the idiom decides the screen size and keyboard height that the
        // tests expect, and the keyboard must be down before a field can take focus.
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
        // Focus is given up while the window and field still exist, and before the keyboard and
        // application are reset. There may be no responder, as when a test has already resigned
        // it.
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
    // typeText gives the field focus itself and enters one character at a time. A character the
    // delegate refuses is not a failure: the call still succeeds, and the text is "abc".
    ASSERT_TRUE(listdriver::typeText(*field, "ab!c", &error)) << error;
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(controlEvents, (std::vector<std::string> { "began", "changed:a", "changed:ab", "changed:abc" }));
    // One for each accepted character; the refused "!" sends neither a notification nor a changed
    // event.
    EXPECT_EQ(notifications, 3);

    field->deleteBackward();
    EXPECT_EQ(field->text(), "ab");
    ASSERT_TRUE(listdriver::pressReturn(*field, &error)) << error;
    EXPECT_FALSE(field->isFirstResponder());
    // The refused "!" leaves the caret at 2, so the c is also asked about as 2+0. Deletion goes
    // through the same question, as a range of length 1 with an empty replacement.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "didBegin", "change 0+0 'a'", "change 1+0 'b'", "change 2+0 '!'",
                                    "change 2+0 'c'", "change 2+1 ''", "return", "didEnd" }));
    EXPECT_EQ(controlEvents.back(), "ended");

    // Text set by code sends nothing.
    field->setText("code");
    // Three typed characters and one deletion make four; the setText call adds none.
    EXPECT_EQ(notifications, 4);
}

TEST_F(TextInputTest, DeletingBackwardRemovesAWholeCharacter)
{
    // The last character takes two bytes in UTF-8, C3 A9. Removing a single byte would leave a
    // broken sequence, so both must go to leave "caf".
    field->setText("caf\xC3\xA9");
    ASSERT_TRUE(field->becomeFirstResponder());
    field->deleteBackward();
    EXPECT_EQ(field->text(), "caf");
    // With the caret at the start there is nothing before it, so deleting must change nothing.
    field->setSelectedRange({ 0, 0 });
    field->deleteBackward();
    EXPECT_EQ(field->text(), "caf");
}

TEST_F(TextInputTest, ADelegateCanKeepTheFieldFromEditing)
{
    delegate->allowBegin = false;
    std::string error;
    // typeText fails when the field refuses focus, and neither the text nor the keyboard is
    // touched.
    EXPECT_FALSE(listdriver::typeText(*field, "x", &error));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(Keyboard::sharedKeyboard().isVisible());
}

TEST_F(TextInputTest, TheClearButtonShowsWhileEditingAndEmptiesTheField)
{
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setText("query");
    // The rectangle is optional: it is empty here because the field has text but is not being
    // edited.
    EXPECT_FALSE(field->clearButtonRect());
    ASSERT_TRUE(field->becomeFirstResponder());
    auto clear = field->clearButtonRect();
    ASSERT_TRUE(clear);
    int changes = 0;
    (void)field->addTarget([&](Control&) { ++changes; }, ControlEventEditingChanged);
    // The rectangle is in the field's own coordinates, while the tap needs window coordinates;
    // converting to a null view gives those.
    gfx::Point inWindow = field->convertPointToView(clear->center(), nullptr);
    ASSERT_TRUE(listdriver::tapAtPoint(*window, inWindow));
    EXPECT_EQ(field->text(), "");
    // Clearing by the button counts as an edit by the user and sends one changed event, unlike
    // setText.
    EXPECT_EQ(changes, 1);
    // With the text gone there is nothing left to clear, so the button goes too.
    EXPECT_FALSE(field->clearButtonRect());
}

TEST_F(TextInputTest, PlaceholderShowsUntilThereIsText)
{
    field->setPlaceholder("Search");
    EXPECT_EQ(field->displayedText(), "Search");
    EXPECT_EQ(field->attributedPlaceholder().string(), "Search");
    // The plain and attributed placeholders are two views of one value: setting either one changes
    // what the other returns.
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
    // Placed at the back, so that the field stays above it and still receives the tap that gives
    // it focus.
    window->insertSubviewAtIndex(content, 0);
    std::vector<std::string> names;
    auto& center = fnd::NotificationCenter::defaultCenter();
    auto willShow = center.addObserverForName(UIKeyboardWillShowNotification, [&](const fnd::Notification& n) {
        names.push_back(n.name);
        auto end = Keyboard::rectFromValue(n.userInfo[std::string(UIKeyboardFrameEndUserInfoKey)]);
        // Inside a lambda a failed ASSERT returns from the lambda only. Here that skips the
        // dereference below, and the test body goes on.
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
    // The keyboard sits at the bottom of the screen: 667 - 216 puts its top at 451.
    EXPECT_EQ(Keyboard::sharedKeyboard().frame(), (gfx::Rect { 0, 667 - 216, 375, 216 }));
    EXPECT_EQ(content->contentInset().bottom, 216);
    // Only the will-show has come by now, and the inset is already set; the did-show waits for the
    // loop.
    EXPECT_EQ(names, (std::vector<std::string> { "UIKeyboardWillShowNotification" }));
    loop.runFor(0.25);
    EXPECT_EQ(names.back(), "UIKeyboardDidShowNotification");

    // Dragging a list that dismisses on drag takes the keyboard away.
    content->setKeyboardDismissMode(ScrollViewKeyboardDismissMode::OnDrag);
    // The drag starts at 500, below the keyboard's top at 451, and still reaches the scroll view,
    // because plain keys place no view in the window.
    listdriver::drag(*window, { 200, 500 }, { 200, 300 }, 0.3, /*hold=*/0.1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(content->contentInset().bottom, 0);
    loop.runFor(0.25);
    EXPECT_EQ(names, (std::vector<std::string> { "UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification",
                         "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification" }));
}

TEST_F(TextInputTest, KeyboardHeightFollowsTheDeviceAndTheAccessoryView)
{
    // The idiom changes the screen as well as the keys: the expected frames below are for a screen
    // of 1024 by 768.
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
    // The accessory adds to the height of the keys: 396 less the 44 of the toolbar leaves 352 for
    // the keys.
    EXPECT_EQ(*end, (gfx::Rect { 0, 768 - 396, 1024, 396 }));
    // The begin frame starts at the bottom edge of the screen, so a view that animates between the
    // two frames moves up with the keyboard.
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
    // The typing above gave the view focus; turning editing off must take it away.
    EXPECT_FALSE(textView->isFirstResponder());
    // Index 4 is the t of "two", after the three letters of "one" and a space. The centre of its
    // rectangle must lead back to the same index.
    gfx::Rect second = textView->rectForCharacterAtIndex(4);
    EXPECT_EQ(textView->characterIndexAtPoint(second.center()), 4u);
    // A point in the corner, before the text begins, gives the first character rather than an
    // error.
    EXPECT_EQ(textView->characterIndexAtPoint({ 2, 2 }), 0u);
}

TEST_F(TextInputTest, AnInputViewTakesThePlaceOfTheKeysAndShowsWithItsAccessoryInTheWindow)
{
    struct Case {
        UserInterfaceIdiom idiom;
        gfx::Rect screen;
    };
    // Each pass makes its own window at the size of that device's screen, since the frames are
    // worked out from both.
    for (const Case& c : { Case { UserInterfaceIdiom::Phone, { 0, 0, 375, 667 } }, Case { UserInterfaceIdiom::Pad, { 0, 0, 1024, 768 } } }) {
        SCOPED_TRACE(static_cast<int>(c.idiom));
        Screen::mainScreen().setUserInterfaceIdiom(c.idiom);
        auto shown = Window::create(c.screen);
        shown->makeKeyAndVisible();
        auto carrier = TextField::create();
        shown->addSubview(carrier);
        auto picker = View::create({ 0, 0, 320, 216 });
        auto accessory = View::create({ 0, 0, 320, 44 });
        carrier->setInputView(picker);
        carrier->setInputAccessoryView(accessory);
        std::vector<std::pair<gfx::Rect, gfx::Rect>> frames; // begin, end of each will-show and will-hide
        auto record = [&](const fnd::Notification& n) {
            // Both values are dereferenced unchecked, so this relies on show and hide
            // notifications alike carrying a begin and an end frame.
            frames.emplace_back(*Keyboard::rectFromValue(n.userInfo[std::string(UIKeyboardFrameBeginUserInfoKey)]),
                *Keyboard::rectFromValue(n.userInfo[std::string(UIKeyboardFrameEndUserInfoKey)]));
        };
        auto showing = fnd::NotificationCenter::defaultCenter().addObserverForName(UIKeyboardWillShowNotification, record);
        auto hiding = fnd::NotificationCenter::defaultCenter().addObserverForName(UIKeyboardWillHideNotification, record);

        ASSERT_TRUE(carrier->becomeFirstResponder());
        // The keyboard is the picker and the toolbar, whatever the device's keys would take; it comes
        // up from just below the screen at that size.
        const double top = c.screen.height() - 260;
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].second, (gfx::Rect { 0, top, c.screen.width(), 260 }));
        // Same size as the end frame but starting at the screen's bottom edge, so the height does
        // not change on the way up.
        EXPECT_EQ(frames[0].first, (gfx::Rect { 0, c.screen.height(), c.screen.width(), 260 }));
        EXPECT_EQ(Keyboard::sharedKeyboard().inputView(), picker);
        EXPECT_EQ(picker->window(), shown.get());
        // Both views were made 320 wide and are stretched to the screen's width, but keep their
        // heights. The accessory is on top, and the picker starts 44 points below it.
        EXPECT_EQ(accessory->frameInWindow(), (gfx::Rect { 0, top, c.screen.width(), 44 }));
        EXPECT_EQ(picker->frameInWindow(), (gfx::Rect { 0, top + 44, c.screen.width(), 216 }));
        // Over everything else in the window.
        EXPECT_EQ(shown->subviews().back(), Keyboard::sharedKeyboard().hostView());

        ASSERT_TRUE(carrier->resignFirstResponder());
        ASSERT_EQ(frames.size(), 2u);
        // Hiding starts from exactly where showing ended, so a view that follows the frames does
        // not jump.
        EXPECT_EQ(frames[1].first, frames[0].second);
        EXPECT_EQ(frames[1].second.height(), 260);
        // The views leave the window during the resign call itself, before the loop runs, and the
        // keyboard lets go of its host and input view.
        EXPECT_EQ(picker->superview(), nullptr);
        EXPECT_EQ(accessory->superview(), nullptr);
        EXPECT_EQ(Keyboard::sharedKeyboard().hostView(), nullptr);
        EXPECT_EQ(Keyboard::sharedKeyboard().inputView(), nullptr);
        // Lets the timed end of the hide pass before the next device's window and observers are
        // set up.
        loop.runFor(0.3);
    }
}

// The keys are not drawn: a field with an accessory (a Done bar) shows the bar alone where it sits
// above the keys, and the views where the keys would be stay in sight and take touches.
TEST_F(TextInputTest, WithTheKeysOnlyTheAccessoryIsPlacedAndWhatIsUnderTheKeysTakesTouches)
{
    // Covers the whole window from behind everything else, so a touch that nothing in front takes
    // ends here.
    auto under = View::create(window->bounds());
    window->insertSubviewAtIndex(under, 0);
    auto accessory = View::create({ 0, 0, 320, 44 });
    field->setInputAccessoryView(accessory);
    ASSERT_TRUE(field->becomeFirstResponder());
    const gfx::Rect keyboard = Keyboard::sharedKeyboard().frame();
    EXPECT_EQ(keyboard, (gfx::Rect { 0, 667 - 216 - 44, 375, 260 })); // the screens still make room for keys and bar
    ASSERT_TRUE(Keyboard::sharedKeyboard().hostView());
    // The host covers only the bar: 44 points high, though the keyboard's frame is 260. A host as
    // tall as the frame would take the touches meant for the views under the keys.
    EXPECT_EQ(Keyboard::sharedKeyboard().hostView()->frameInWindow(), (gfx::Rect { 0, keyboard.y(), 375, 44 }));
    EXPECT_EQ(accessory->frameInWindow(), (gfx::Rect { 0, keyboard.y(), 375, 44 }));
    // The keyboard's top is at 407, so this point at 427 is inside the bar, which ends at 451. The
    // next point, at 647, is where the keys would be.
    EXPECT_EQ(window->hitTest({ 180, keyboard.y() + 20 }), accessory);
    EXPECT_EQ(window->hitTest({ 180, keyboard.maxY() - 20 }), under);
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(accessory->superview(), nullptr);
    loop.runFor(0.3);
}

TEST_F(TextInputTest, FocusMovingFromAFieldWithKeysToOneWithAnInputViewSwapsWhatTheKeyboardShows)
{
    auto other = TextField::create({ 20, 200, 300, 40 });
    window->addSubview(other);
    auto picker = View::create({ 0, 0, 320, 180 });
    other->setInputView(picker);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(Keyboard::sharedKeyboard().frame().height(), 216);
    EXPECT_EQ(Keyboard::sharedKeyboard().hostView(), nullptr); // plain keys: nothing is placed
    // Focus moves straight from one field to the other with no resign between, so the keyboard
    // must swap its content while it stays up.
    ASSERT_TRUE(other->becomeFirstResponder());
    // The picker's own height replaces that of the keys: 667 - 180 puts the top at 487.
    EXPECT_EQ(Keyboard::sharedKeyboard().frame(), (gfx::Rect { 0, 667 - 180, 375, 180 }));
    EXPECT_EQ(picker->window(), window.get());
    ASSERT_TRUE(field->becomeFirstResponder());
    // Going back to plain keys must take the picker out of the window, or it would cover what lies
    // under the keys.
    EXPECT_EQ(picker->superview(), nullptr);
    EXPECT_EQ(Keyboard::sharedKeyboard().frame().height(), 216);
}

// Records each link it is asked about as the URL and its range, then agrees only to those that
// begin with "tel:". A false answer means the system does not open the URL.
class LinkDelegate : public TextViewDelegate {
public:
    bool textViewShouldInteractWithURL(TextView&, const std::string& url, TextRange range) override
    {
        asked.push_back(url + " " + std::to_string(range.location) + "+" + std::to_string(range.length));
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        return url.rfind("tel:", 0) == 0; // keeps its own links from the system
    }
    std::vector<std::string> asked;
};

TEST_F(TextInputTest, TappingALinkAsksTheDelegateAndOpensTheURLItAgreesTo)
{
    // "tel" has to be among the schemes for the agreed link to be opened; "app" is left out, and
    // its link is refused by the delegate anyway.
    Application::sharedApplication().setOpenableSchemes({ "http", "https", "tel" });
    // "Help" is split over two runs of different fonts: it is still one link.
    gfx::AttributedString text("Ask Help or call 555 now", gfx::TextAttributes::withFont(gfx::Font::systemFontOfSize(17)));
    // Bold covers only 6 and 7, the "lp" of "Help", while the link covers 4 to 7, so the link
    // crosses a change of font.
    text.addAttributes(gfx::TextAttributes::withFont(gfx::Font::boldSystemFontOfSize(17)), { 6, 2 });
    text.addAttribute(NSLinkAttributeName, "app://Help", { 4, 4 });
    text.addAttribute(NSLinkAttributeName, "tel://555", { 17, 3 });
    auto textView = TextView::create({ 0, 300, 375, 100 });
    textView->setAttributedText(text);
    textView->setEditable(false);
    gfx::TextAttributes linkLook;
    linkLook.foregroundColor = gfx::Color::rgb255(9, 183, 194);
    textView->setLinkTextAttributes(linkLook);
    auto links = std::make_shared<LinkDelegate>();
    textView->setDelegate(links);
    window->addSubview(textView);
    // Layout has to be done before the character rectangles are turned into points to tap.
    window->layoutIfNeeded();

    // The link colour is merged into the text that is read back: index 18 is inside the number and
    // has it, while index 1 is plain text and has no colour set.
    EXPECT_EQ(textView->attributedText().attributesAtIndex(18).foregroundColor, gfx::Color::rgb255(9, 183, 194));
    EXPECT_EQ(textView->attributedText().attributesAtIndex(1).foregroundColor, std::nullopt);

    TestDriver driver;
    const auto tapCharacter = [&](size_t index) {
        gfx::Point point = textView->convertPointToView(textView->rectForCharacterAtIndex(index).center(), nullptr);
        ASSERT_TRUE(driver.tapAtPoint(point)) << driver.lastError();
        // Each tap gets time to finish before the next one, so the order of the questions is
        // certain.
        loop.runFor(0.5);
    };
    tapCharacter(5);  // "Help"
    tapCharacter(1);  // plain text: nobody is asked
    tapCharacter(18); // the number
    // A tap on index 5 hits the first of the two runs, yet the range reported is 4+4, the whole
    // link.
    EXPECT_EQ(links->asked, (std::vector<std::string> { "app://Help 4+4", "tel://555 17+3" }));
    // The delegate was asked about both links, but only the one it agreed to was opened.
    EXPECT_EQ(Application::sharedApplication().openedURLs(), std::vector<std::string> { "tel://555" });

    // Past the end of the text there is no link, even though the last character is the nearest.
    ASSERT_TRUE(driver.tapAtPoint(textView->convertPointToView({ 370, 90 }, nullptr)));
    loop.runFor(0.5);
    EXPECT_EQ(links->asked.size(), 2u);
    EXPECT_FALSE(textView->isFirstResponder());
}

TEST_F(TextInputTest, ATextViewThatDoesNotScrollIsAsTallAsItsText)
{
    auto textView = TextView::create({ 0, 0, 120, 10 });
    textView->setScrollEnabled(false);
    // With no inset the height is that of the lines alone, so it can be compared directly with
    // multiples of the line height.
    textView->setTextContainerInset({ 0, 0, 0, 0 });
    const double line = textView->font().lineHeight();
    EXPECT_EQ(textView->intrinsicContentSize().height, line); // one line while empty
    textView->setText("one two three four five six seven eight");
    EXPECT_GT(textView->intrinsicContentSize().height, 2.5 * line);
    // The width is left to the layout; the view's 120 points decide where the text wraps, and so
    // its height.
    EXPECT_EQ(textView->intrinsicContentSize().width, View::kNoIntrinsicMetric);
    textView->setScrollEnabled(true);
    // Once it scrolls, the height no longer follows the text, which can be longer than the view.
    EXPECT_EQ(textView->intrinsicContentSize().height, View::kNoIntrinsicMetric);
}

} // namespace
