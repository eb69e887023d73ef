/*
 * Drives the feedback screen as a viewer does, from the settings list through the form to the
 * posted ticket. The first fixture serves a support document with three issue types and covers the
 * form alone: layout, presets, picker, keyboard and links. Plain tests then check how tags in a
 * ticket template are filled and which facts go into the post. The last fixture adds local answers
 * for the geolocation check and the ticket post, and follows a send through overlay, reply, alert
 * and telemetry. Keyboard, alerts, sign-in, configuration and the telemetry queue are shared by
 * the whole process, so fixtures reset much of that state and tests count events from a mark.
 */
#include "SettingsTestSupport.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/Screen.h"
#include "settings/CRVNSettingsFeedbackViewController.h"
#include "settings/CRVNSettingsHelpAndFaqViewController.h"
#include "settings/CRVNSettingsTicketTemplate.h"
#include "content/CRVNWatchService.h"
#include "home/CRVNLoadingIndicatorView.h"
#include "platform/foundation/Bundle.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "util/CRVNAlertViewManager.h"

namespace {

using namespace settingstest;

// Three issue types; in label order "A video does not play", "Apps", "General Feedback".
constexpr const char* kFeedbackDocument = "<support><feedback><form><select name=\"issue\">"
                                          "<option value=\"playback\">A video does not play</option>"
                                          "<option value=\"general\">General Feedback</option>"
                                          "<option value=\"apps\">Apps</option>"
                                          "</select></form><ticket>Issue: %ISSUE_ID%</ticket></feedback></support>";

// The colour of a placeholder and of the button's title while sending is disabled.
const gfx::Color kGrey = gfx::Color::rgb255(153, 153, 153);

// Takes the place of the form's delegate, so a send ends in a list the test can read and no ticket
// is posted.
class RecordingForm : public CRVNSettingsFeedbackViewDelegate {
public:
    void submitFormWithData(const json& data) override { submitted.push_back(data); }
    void helpButtonClicked() override {}
    std::vector<json> submitted;
};

// Opens the feedback screen from the settings list and keeps its form at hand. Tests that need a
// failing document replace the "/support" reply before they call openFeedback().
class SettingsFeedbackTest : public SettingsScreenTest {
protected:
    void SetUp() override
    {
        SettingsScreenTest::SetUp();
        // The alert manager and the keyboard are shared objects, so blocks or a first responder
        // from an earlier test would otherwise reach into this one.
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        ui::Keyboard::sharedKeyboard().reset();
        // The screen asks for this document when it opens, so the reply has to be in place before
        // that.
        server.reply("GET", "/support", qmtest::TestHttpReply::text(kFeedbackDocument, "application/xml"));
    }
    void TearDown() override
    {
        // Editing ends first, while the field and its window still exist; the keyboard is reset
        // once the base class has taken the screen down.
        if (ui::Responder* responder = ui::Responder::currentFirstResponder())
            responder->resignFirstResponder();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        SettingsScreenTest::TearDown();
        ui::Keyboard::sharedKeyboard().reset();
        // Puts back the usual list, because the test of the introduction's links adds "tel" to it.
        ui::Application::sharedApplication().setOpenableSchemes({ "http", "https" });
    }

    // Gives null when the tap led elsewhere. The form member is then left as it was, so callers
    // assert the result before they use the form.
    std::shared_ptr<CRVNSettingsFeedbackViewController> openFeedback(fnd::UserInterfaceIdiom idiom = fnd::UserInterfaceIdiom::Phone)
    {
        open(idiom);
        EXPECT_TRUE(driver.tapViewWithText("Feedback")) << driver.lastError();
        settle();
        auto screen = std::dynamic_pointer_cast<CRVNSettingsFeedbackViewController>(top());
        if (screen)
            form = screen->feedbackView();
        return screen;
    }

    // Types into a field as a viewer does: done with the field before (its keyboard gone), the
    // form scrolled to this one, a tap on it, then the keys.
    void type(const std::shared_ptr<CRVNFormTextViewField>& field, std::string_view text)
    {
        // A field already being edited is typed into as it stands, so a second call adds to the
        // first text.
        if (!field->textView()->isFirstResponder()) {
            if (ui::Responder* responder = ui::Responder::currentFirstResponder())
                responder->resignFirstResponder();
            form->scrollView()->scrollRectToVisible(field->frame(), false);
            // Lets the old keyboard finish leaving, as its going changes the room the form has to
            // scroll in.
            settle(0.3);
        }
        std::string error;
        // A failed ASSERT in a helper ends only the helper, so the test that called it goes on
        // with the field as it is.
        ASSERT_TRUE(ui::listdriver::typeText(*field->textView(), text, &error)) << error;
    }
    bool sendEnabled() const { return form->sendFeedbackButton()->isEnabled(); }
    std::string issueShown() const { return form->typeOfFeedbackField()->dropdownView()->label()->text(); }

    std::shared_ptr<CRVNSettingsFeedbackView> form;
};

// Runs once per device kind, each pass with its own window. Sizes are derived from the form's
// width, so the same checks hold for phone and tablet.
TEST_F(SettingsFeedbackTest, TheScreenShowsTheFormAndReportsItsPage)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(static_cast<int>(idiom));
        // Built before the settings open, so the list screen's reports may come first; that is why
        // the checks below look at the last entries.
        SettingsTracking tracking;
        auto screen = openFeedback(idiom);
        ASSERT_TRUE(screen && form);
        EXPECT_EQ(screen->navigationItem().title(), "FEEDBACK");
        ASSERT_FALSE(tracking.screens.empty());
        EXPECT_EQ(tracking.screens.back(), 12);
        EXPECT_EQ(SettingsTracking::webPageStates().back(), "crv:feedback");
        ASSERT_FALSE(tracking.pageEvents().empty());
        EXPECT_EQ(tracking.pageEvents().back()["page_name"], "crv:feedback");

        // The captions, placeholders and the button's look.
        EXPECT_EQ(form->typeOfFeedbackField()->label()->text(), "TYPE OF ISSUE");
        EXPECT_EQ(form->emailField()->label()->text(), "EMAIL");
        EXPECT_EQ(form->feedbackTextViewField()->label()->text(), "FEEDBACK");
        EXPECT_EQ(form->feedbackTextViewField()->textView()->text(), "We'd love to hear from you...");
        EXPECT_EQ(form->feedbackTextViewField()->textView()->textColor(), kGrey);
        // The tag tells a placeholder from the viewer's own text: 0 here, 1 once something has
        // been typed.
        EXPECT_EQ(form->feedbackTextViewField()->textView()->tag(), 0);
        EXPECT_EQ(form->emailField()->textView()->text(), CRVNSettingsFeedbackView::kEmailPlaceholder);
        EXPECT_EQ(form->sendFeedbackButton()->currentTitle(), "SEND FEEDBACK");
        EXPECT_EQ(form->sendFeedbackButton()->currentTitleColor(), kGrey);

        // The column: 30 points in from each side, its parts 30 points apart.
        const double width = form->bounds().width();
        // Listed from top to bottom, because each gap is measured from the part before.
        const std::vector<std::shared_ptr<ui::View>> parts { form->feedbackCopyWrites(), form->typeOfFeedbackField(), form->emailField(),
            form->feedbackTextViewField(), form->sendFeedbackButton() };
        for (size_t i = 0; i < parts.size(); ++i) {
            // The side margins are measured in the form's own coordinates, whatever view holds the
            // parts. A form 375 points wide, for example, must give each part x 30 and a width of
            // 315.
            gfx::Rect frame = parts[i]->convertRectToView(parts[i]->bounds(), form.get());
            EXPECT_EQ(frame.x(), 30) << i;
            EXPECT_EQ(frame.width(), width - 60) << i;
            if (i > 0) {
                EXPECT_NEAR(parts[i]->frame().y() - parts[i - 1]->frame().maxY(), 30, 0.01) << i;
            }
        }
        EXPECT_EQ(form->typeOfFeedbackField()->dropdownView()->bounds().height(), 40);
        // The scrollable height ends 30 points below the button, so the last part keeps the same
        // margin as the gaps above it.
        EXPECT_NEAR(form->scrollView()->contentSize().height, form->sendFeedbackButton()->frame().maxY() + 30, 0.01);

        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
        settle();
        EXPECT_EQ(top(), settings->overviewViewController());
        // Drops this pass's window, lets pending work finish and supplies a fresh root controller,
        // so the next pass does not meet the old screen.
        window.reset();
        settle();
        root = std::make_shared<ui::ViewController>();
    }
}

// Sending needs an issue type as well as both texts, and the type comes from the support document.
// The document fails first and succeeds on Retry, which shows the two states on one filled form.
TEST_F(SettingsFeedbackTest, SendWaitsForTheIssueTypeThatTheDocumentPresets)
{
    // Set before the screen opens, so its first request fails and the Retry alert comes up.
    server.reply("GET", "/support", qmtest::TestHttpReply::text("gone", "text/plain", 404));
    ASSERT_TRUE(openFeedback());
    type(form->emailField(), "you@example.com");
    type(form->feedbackTextViewField(), "It froze");
    EXPECT_FALSE(form->emailField()->isEmpty());
    // Both texts are there; the missing issue type alone keeps the button disabled.
    EXPECT_FALSE(sendEnabled());
    EXPECT_EQ(issueShown(), "");

    // Swapped before Retry is chosen, or the second request would meet the 404 again.
    server.reply("GET", "/support", qmtest::TestHttpReply::text(kFeedbackDocument, "application/xml"));
    ASSERT_TRUE(driver.chooseAlertButton("Retry")) << driver.lastError();
    settle();
    EXPECT_EQ(issueShown(), "General Feedback");
    EXPECT_EQ(form->typeOfFeedbackField()->selectedOption(), "general");
    // Enabled without typing again, so the texts entered before the retry have survived it.
    EXPECT_TRUE(sendEnabled());
    EXPECT_EQ(form->sendFeedbackButton()->currentTitleColor(), gfx::Color::rgb255(9, 183, 194));
    auto screen = std::dynamic_pointer_cast<CRVNSettingsFeedbackViewController>(top());
    ASSERT_TRUE(screen);
    // The template is kept raw: its tag is still there, to be filled at each send.
    EXPECT_EQ(screen->feedbackController()->ticket(), "Issue: %ISSUE_ID%");
}

TEST_F(SettingsFeedbackTest, AFailedDocumentsCancelLeavesTheScreen)
{
    // The XML is well formed but its form has no select, and so no issue types. This counts as a
    // failed document and brings up the same alert.
    server.reply("GET", "/support", qmtest::TestHttpReply::text("<support><feedback><form/></feedback></support>", "application/xml"));
    ASSERT_TRUE(openFeedback());
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
    settle();
    EXPECT_EQ(top(), settings->overviewViewController());
}

// Feeds form data straight into an open form, case after case. As the form is the same throughout,
// each case also shows that new data replaces the earlier rows and selection.
TEST_F(SettingsFeedbackTest, TheOptionsFollowTheirLabelsOrderAndPresetGeneralFeedbackOrTheFirst)
{
    ASSERT_TRUE(openFeedback());
    // Builds an option as the parsed XML has it: the attribute under "_value", the element's text
    // under "__text".
    const auto option = [](const char* value, const char* label) { return json { { "_value", value }, { "__text", label } }; };
    struct Case {
        const char* name;
        json options;
        std::vector<std::string> rows;
        std::string shown;
        std::string code;
    };
    // The rows are sorted by label. "General Feedback" is preset wherever it stands, otherwise row
    // 0: with Zebra and Apps that is Apps, code "a". A lone option arrives as an object and not as
    // an array. Two equal labels make one row, and the later code wins.
    const std::vector<Case> cases {
        { "general among others", json::array({ option("z", "Zebra"), option("general", "General Feedback"), option("a", "Apps") }),
            { "Apps", "General Feedback", "Zebra" }, "General Feedback", "general" },
        { "no general: the first label", json::array({ option("z", "Zebra"), option("a", "Apps") }), { "Apps", "Zebra" }, "Apps", "a" },
        { "a single option, not a list", option("only", "Only one"), { "Only one" }, "Only one", "only" },
        { "the later of two equal labels", json::array({ option("old", "Apps"), option("new", "Apps") }), { "Apps" }, "Apps", "new" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json record { { "select", { { "option", c.options } } } };
        form->setFormData(record);
        EXPECT_EQ(form->formData(), record);
        auto picker = form->typeOfFeedbackField()->pickerView();
        std::vector<std::string> rows;
        // A row without a title becomes "?", so it shows up as a difference in the comparison
        // below.
        for (int row = 0; row < picker->numberOfRowsInComponent(0); ++row)
            rows.push_back(picker->titleForRow(row, 0).value_or("?"));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(issueShown(), c.shown);
        EXPECT_EQ(form->typeOfFeedbackField()->selectedOption(), c.code);
        // The picker must stand on the row the field shows, or pressing Done without turning it
        // would change the choice.
        EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), c.shown);
    }
}

// Follows one form through typing, deleting, Done and clearing. The steps build on each other: the
// single blank typed first is still in the e-mail field when the line breaks are refused and when
// Done is tested.
TEST_F(SettingsFeedbackTest, TextFieldsCountAnyTextAndShowTheirPlaceholdersWhenEmpty)
{
    ASSERT_TRUE(openFeedback());
    auto email = form->emailField();
    auto text = form->feedbackTextViewField();

    // Editing takes the placeholder away; the field is still empty.
    type(email, " ");
    // One blank is enough to make the field count as filled; the text is not trimmed for this.
    EXPECT_FALSE(email->isEmpty());
    EXPECT_EQ(email->textView()->textColor(), gfx::Color::black());
    EXPECT_EQ(email->textView()->tag(), 1);
    type(text, "x");
    EXPECT_TRUE(sendEnabled()); // a blank counts as a value
    // Deletes the single "x". The field is still being edited, so its text becomes empty and the
    // placeholder stays away until editing ends.
    text->textView()->deleteBackward();
    EXPECT_TRUE(text->isEmpty());
    EXPECT_FALSE(sendEnabled());
    EXPECT_EQ(text->textView()->text(), "");

    // The e-mail field takes no line break, typed or pasted; the feedback takes lines and grows.
    email->textView()->becomeFirstResponder();
    // Three refusals: a lone line break, a text with a break inside, and the Unicode line
    // separator U+2028. A refused text is dropped whole and not merely stripped of its break, so
    // the field still holds just the blank.
    email->textView()->insertText("\n");
    email->textView()->insertText("a\nb");
    email->textView()->insertText("a\u2028b");
    EXPECT_EQ(email->textView()->text(), " ");
    // Measured while the text is empty, so it is the height of a single line.
    const double oneLine = text->textView()->bounds().height();
    type(text, "It froze\nThen it played\nThen it froze again");
    settle(0.1);
    EXPECT_EQ(text->textView()->text(), "It froze\nThen it played\nThen it froze again");
    // Three lines must be more than 2.5 times as high as one, which leaves room for height that
    // does not grow with the lines.
    EXPECT_GT(text->textView()->bounds().height(), 2.5 * oneLine);
    // The button has moved down with the growing field and keeps its gap of 30.
    EXPECT_NEAR(form->sendFeedbackButton()->frame().y() - text->frame().maxY(), 30, 0.01);

    // Done brings the placeholder back only on an empty text.
    text->doneButtonClickedDismissKeyboard();
    EXPECT_FALSE(text->isEmpty());
    EXPECT_EQ(text->textView()->tag(), 1);
    email->textView()->becomeFirstResponder();
    // Removes the blank typed at the start, so Done now meets an empty text.
    email->textView()->deleteBackward();
    ASSERT_TRUE(driver.tapViewWithText("Done")) << driver.lastError();
    EXPECT_TRUE(email->isEmpty());
    EXPECT_EQ(email->textView()->text(), CRVNSettingsFeedbackView::kEmailPlaceholder);
    EXPECT_EQ(email->textView()->textColor(), kGrey);
    EXPECT_FALSE(email->textView()->isFirstResponder());

    // Clearing the form: placeholders back, the default issue type, the button disabled.
    type(email, "you@example.com");
    // Row 0 is "A video does not play", so clearing has to bring the preset back and cannot pass
    // by leaving the choice alone.
    form->typeOfFeedbackField()->setOptionFromIndex(0);
    EXPECT_TRUE(sendEnabled());
    form->clearForm();
    EXPECT_EQ(email->textView()->text(), CRVNSettingsFeedbackView::kEmailPlaceholder);
    EXPECT_EQ(text->textView()->text(), "We'd love to hear from you...");
    EXPECT_TRUE(email->isEmpty() && text->isEmpty());
    EXPECT_EQ(issueShown(), "General Feedback");
    EXPECT_FALSE(sendEnabled());
    // Reactivating checks the fields again: with both texts empty the button stays disabled.
    form->reactivateForm();
    EXPECT_FALSE(sendEnabled());
}

// The picker's row and the field's value are separate until Done copies one to the other. Rows are
// in label order: 0 "A video does not play", 1 "Apps", 2 "General Feedback".
TEST_F(SettingsFeedbackTest, ThePickerAppliesItsRowOnDoneAndKeepsTheOldOneOnCancel)
{
    ASSERT_TRUE(openFeedback());
    auto field = form->typeOfFeedbackField();
    auto picker = field->pickerView();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("feedback-issue")) << driver.lastError();
    // The picker comes up in the keyboard's place, as its input view, so it is shown and dismissed
    // the way a keyboard is.
    EXPECT_EQ(ui::Keyboard::sharedKeyboard().inputView(), picker);
    EXPECT_EQ(picker->window(), window.get());
    EXPECT_EQ(field->pickerToolbar()->window(), window.get());
    EXPECT_EQ(field->pickerToolbar()->barStyle(), ui::BarStyle::BlackTranslucent);

    // Turns to "A video does not play" without applying it; Cancel must leave the preset in the
    // field and take the picker off the window.
    picker->userSelectRow(0, 0);
    ASSERT_TRUE(driver.tapViewWithText("Cancel")) << driver.lastError();
    EXPECT_EQ(issueShown(), "General Feedback");
    EXPECT_EQ(picker->window(), nullptr);

    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("feedback-issue")) << driver.lastError();
    // Row 1 is "Apps". This time Done applies it, both as the label shown and as the code that a
    // ticket carries.
    picker->userSelectRow(1, 0);
    ASSERT_TRUE(driver.tapViewWithText("Done")) << driver.lastError();
    EXPECT_EQ(issueShown(), "Apps");
    EXPECT_EQ(field->selectedOption(), "apps");
    EXPECT_FALSE(ui::Keyboard::sharedKeyboard().isVisible());
}

// The desktop's wheel over the picker of issue types, on phone and tablet: a notch away from the
// viewer brings the row before into the band (toward the viewer, the row after); Done applies it.
TEST_F(SettingsFeedbackTest, TheWheelTurnsThePickerOfIssueTypesARowANotch)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(static_cast<int>(idiom));
        ASSERT_TRUE(openFeedback(idiom));
        auto picker = form->typeOfFeedbackField()->pickerView();
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("feedback-issue")) << driver.lastError();
        // The picker has to be in its final place before its frame is read, as the wheel is aimed
        // at the middle of that frame.
        settle(0.3);
        ASSERT_EQ(picker->selectedRowInComponent(0), 2); // "General Feedback", the last in label order
        const gfx::Rect place = picker->frameInWindow();
        const gfx::Point middle { place.midX(), place.midY() };
        ui::DisplayInput input(1);
        // The result tells whether the wheel turned anything. From row 2 the notches go: refused,
        // 1, 0, and back to 1.
        EXPECT_FALSE(input.wheel(middle, 0, -1)); // toward the viewer: already the last row
        EXPECT_TRUE(input.wheel(middle, 0, 1));
        EXPECT_EQ(picker->selectedRowInComponent(0), 1);
        EXPECT_TRUE(input.wheel(middle, 0, 1));
        EXPECT_EQ(picker->selectedRowInComponent(0), 0);
        EXPECT_TRUE(input.wheel(middle, 0, -1));
        EXPECT_EQ(picker->selectedRowInComponent(0), 1);
        ASSERT_TRUE(driver.tapViewWithText("Done")) << driver.lastError();
        // The last notch left row 1 in the band, so Done gives "Apps".
        EXPECT_EQ(issueShown(), "Apps");

        window.reset();
        settle();
        root = std::make_shared<ui::ViewController>();
    }
}

// No keys are drawn: while a field is edited only its Done bar covers the form, on phone and tablet,
// and the form where the keys would be takes taps.
TEST_F(SettingsFeedbackTest, WhileAFieldIsEditedOnlyItsDoneBarCoversTheForm)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(static_cast<int>(idiom));
        ASSERT_TRUE(openFeedback(idiom));
        type(form->emailField(), "a");
        settle(0.3);
        // This frame still counts the space of the keys, though just the 44-point bar at its top
        // is a view. The difference between the two is what the test looks at.
        const gfx::Rect keyboard = ui::Keyboard::sharedKeyboard().frame();
        const auto& host = ui::Keyboard::sharedKeyboard().hostView();
        ASSERT_TRUE(host);
        EXPECT_EQ(host->frameInWindow().height(), 44);
        EXPECT_EQ(host->frameInWindow().y(), keyboard.y());
        // Ten points above the frame's lower edge, well below the bar, where keys would be. The
        // view hit there must belong to the form and not to the keyboard's host.
        auto under = window->hitTest({ keyboard.midX(), keyboard.maxY() - 10 });
        ASSERT_TRUE(under);
        EXPECT_FALSE(under->isDescendantOfView(host.get()));
        EXPECT_TRUE(under->isDescendantOfView(form.get()));
        ASSERT_TRUE(driver.tapViewWithText("Done")) << driver.lastError();

        window.reset();
        settle();
        root = std::make_shared<ui::ViewController>();
    }
}

// With the document failed the picker has no rows, so Done has no row to read and must leave the
// field empty while still closing the picker.
TEST_F(SettingsFeedbackTest, DoneOnAPickerWithoutRowsChangesNothing)
{
    server.reply("GET", "/support", qmtest::TestHttpReply::text("gone", "text/plain", 500));
    ASSERT_TRUE(openFeedback());
    auto field = form->typeOfFeedbackField();
    // Calls the handlers directly, while the alert for the failed document is still up.
    field->handleSingleTap();
    EXPECT_EQ(field->pickerView()->numberOfRowsInComponent(0), 0);
    field->doneButtonClicked();
    EXPECT_TRUE(field->isEmpty());
    EXPECT_EQ(field->selectedOption(), "");
    EXPECT_EQ(issueShown(), "");
    EXPECT_FALSE(ui::Keyboard::sharedKeyboard().isVisible());
    // Closes that alert, so it is not left showing when the test ends.
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
}

// Checks the insets in step with the keyboard: unchanged while it comes up, 260 points once it
// stands, 0 as soon as it is dismissed. A picker of issue types needs the same room.
TEST_F(SettingsFeedbackTest, TheFormMakesRoomForTheKeyboardAndScrollsToTheFieldBeingEdited)
{
    ASSERT_TRUE(openFeedback());
    auto scroll = form->scrollView();
    type(form->feedbackTextViewField(), "Hello");
    EXPECT_EQ(scroll->contentInset().bottom, 0); // not before did-show
    // Waits until the keyboard has finished appearing, which is when the form makes its room.
    settle(0.3);
    EXPECT_EQ(form->focusField(), form->feedbackTextViewField());
    EXPECT_EQ(scroll->contentInset().bottom, 216 + 44); // the keys and the Done toolbar
    EXPECT_EQ(scroll->scrollIndicatorInsets().bottom, 216 + 44);
    // A content width of 1 is narrower than the form, so it scrolls up and down but not sideways.
    EXPECT_EQ(scroll->contentSize().width, 1);
    // The field is in view above the keyboard.
    const gfx::Rect field = form->feedbackTextViewField()->frameInWindow();
    EXPECT_LE(field.maxY(), ui::Keyboard::sharedKeyboard().frame().y() + 0.5);

    form->dismissKeyboard();
    // Checked without settle(): dismissing gives the room back at once.
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    EXPECT_EQ(scroll->scrollIndicatorInsets().bottom, 0);

    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("feedback-issue")) << driver.lastError();
    settle(0.3);
    EXPECT_EQ(scroll->contentInset().bottom, 216 + 44); // the picker and its toolbar
}

// Splits a send into its two halves. The tap hands the values to the delegate and prepares the
// alert; clearForm() and presentFeedback(), called here by hand, finish it as a successful reply
// would.
TEST_F(SettingsFeedbackTest, SendHandsTheThreeValuesOverAndPreparesTheThankYou)
{
    ASSERT_TRUE(openFeedback());
    auto recorder = std::make_shared<RecordingForm>();
    // From here on the recorder receives the send, so nothing reaches the network. The local
    // variable keeps it alive for the whole test.
    form->setDelegate(recorder);
    type(form->emailField(), "you@example.com");
    type(form->feedbackTextViewField(), "It froze");
    // The button is reached above the keyboard, which is still up.
    settle(0.3);
    form->scrollView()->scrollRectToVisible(form->sendFeedbackButton()->frame(), false);
    settle(0.3);
    ASSERT_TRUE(ui::Keyboard::sharedKeyboard().isVisible());
    ASSERT_TRUE(driver.tapViewWithText("SEND FEEDBACK")) << driver.lastError();
    // The values are handed over during the tap, so no settle() is needed before the count.
    ASSERT_EQ(recorder->submitted.size(), 1u);
    // The issue type goes over as its code "general", not as the label on the form.
    EXPECT_EQ(recorder->submitted[0], (json { { "typeOfFeedback", "general" }, { "feedback", "It froze" }, { "email", "you@example.com" } }));
    // All three values are still in place, yet the button is disabled: a second tap must not send
    // the same feedback while the first is under way.
    EXPECT_FALSE(sendEnabled());
    EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
    // The alert exists already but is not shown; it waits for presentFeedback().
    ASSERT_TRUE(form->feedbackAlertView());
    EXPECT_FALSE(ui::AlertView::visibleAlertView());

    form->clearForm();
    form->presentFeedback();
    settle(0.5);
    auto alert = ui::AlertView::visibleAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "Thank you for your feedback!");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    ASSERT_TRUE(driver.chooseAlertButton("OK")) << driver.lastError();

    // Without a delegate the form only lets go of the keyboard.
    form->setDelegate({});
    type(form->emailField(), "again@example.com");
    type(form->feedbackTextViewField(), "Again");
    form->sendFeedbackButtonDidClick();
    // With no delegate there is no reply to wait for, so the button must stay enabled.
    EXPECT_TRUE(sendEnabled());
    EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
}

TEST_F(SettingsFeedbackTest, TheIntroductionsLinksOpenHelpInTheAppAndCallCustomerService)
{
    // Adds the scheme of telephone links to those the application can open; TearDown() takes it
    // out again.
    ui::Application::sharedApplication().setOpenableSchemes({ "http", "https", "tel" });
    ASSERT_TRUE(openFeedback());
    auto textView = form->feedbackCopyWrites()->textView();
    EXPECT_EQ(textView->text(), std::string(CRVNFeedbackCopyWrites::kSupportText) + "1-855-555-0147");
    const std::string& shown = textView->text();
    // Finds a word's first place in the text, checks that it has the link colour and taps the
    // middle of its second character, clear of the word's edge. An ASSERT in here leaves just the
    // lambda.
    const auto tapWord = [&](std::string_view word) {
        const size_t at = shown.find(word);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(textView->attributedText().attributesAtIndex(at).foregroundColor, gfx::Color::rgb255(9, 183, 194));
        gfx::Point point = textView->convertPointToView(textView->rectForCharacterAtIndex(at + 1).center(), nullptr);
        ASSERT_TRUE(driver.tapAtPoint(point)) << driver.lastError();
        settle();
    };
    // Taken before the tap, so that the help screen's own request can be told from the one this
    // screen made.
    const size_t fetched = server.requestCount();
    tapWord("Help");
    auto help = std::dynamic_pointer_cast<CRVNSettingsHelpAndFaqViewController>(top());
    ASSERT_TRUE(help);
    EXPECT_GT(server.requestCount(), fetched); // the help screen asks for the document itself
    // Help opens inside the app, so the system has been handed no address.
    EXPECT_TRUE(ui::Application::sharedApplication().openedURLs().empty());
    // This document has no help topics: the help screen's alert, whose Cancel leaves it.
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
    settle();

    tapWord("1-855-555-0147");
    // The full list is compared, which shows again that the Help link added nothing to it.
    EXPECT_EQ(ui::Application::sharedApplication().openedURLs(), std::vector<std::string> { "tel://1-855-555-0147" });
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNSettingsFeedbackViewController>(top()));
}


// MARK: - The ticket

TEST(SettingsTicketTemplateTest, TagsOfTheTemplateAreFilledOnceAndValuesAreNeverReadAgain)
{
    // The comment holds a known tag and an unknown one. If filled text were read again, the
    // address would appear in it and "%x%" would vanish.
    const CRVNSettingsTicketTemplate::Values values {
        { "%ISSUE_ID%", "general" },
        { "%COMMENT%", "call %USER_IP% 50% off %x%" },
        { "%USER_IP%", "203.0.113.7" },
    };
    struct Case {
        const char* ticketTemplate;
        const char* ticket;
    };
    // In "%%ISSUE_ID%%" the first percent sign is followed by another, so it stays; the tag after
    // it is filled and the last sign stays, giving "%general%". In "%a b%ISSUE_ID%" the blank ends
    // the first attempt, and the next percent sign opens a real tag.
    const Case cases[] = {
        { "", "" },
        { "Issue: %ISSUE_ID%, again %ISSUE_ID%", "Issue: general, again general" },
        { "%COMMENT%", "call %USER_IP% 50% off %x%" }, // the viewer's text as typed
        { "x=%UNKNOWN% y=%x% z=%issue_id%", "x= y= z=" }, // unknown (case counts) tags go
        { "a % b %-% c", "a % b %-% c" },
        { "100% and %", "100% and %" },
        { "%%ISSUE_ID%%", "%general%" },
        { "%a b%ISSUE_ID%", "%a bgeneral" },
        { "%ISSUE_ID", "%ISSUE_ID" },
        { "%%", "%%" },
        { "%Ünknown%", "%Ünknown%" }, // ASCII word characters only
        { "line\n%USER_IP%\n", "line\n203.0.113.7\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticketTemplate);
        EXPECT_EQ(CRVNSettingsTicketTemplate::fill(c.ticketTemplate, values), c.ticket);
    }
    // Here even a known tag is removed and not filled. The blanks on both sides of it stay, hence
    // the double spaces, and the lone percent sign after the 5 is kept.
    EXPECT_EQ(CRVNSettingsFeedbackController::cleanTicketTagsInTicket("a %ISSUE_ID% b %x% 5%"), "a  b  5%");
}

TEST(SettingsTicketTemplateTest, AVeryLongTagOrTextNeedsNoDeepStack)
{
    // A regular expression engine that recurses per character overflows the stack on these.
    const std::string longTag = "%" + std::string(4 << 20, 'a') + "%";
    // The tag is 4 << 20, or 4,194,304, letters long. It has no value, so it vanishes and leaves
    // the brackets.
    EXPECT_EQ(CRVNSettingsTicketTemplate::fill("[" + longTag + "]", {}), "[]");
    const std::string percents(4 << 20, '%');
    // No two of the signs have a word character between them, so there is no tag and the text
    // comes back unchanged.
    EXPECT_EQ(CRVNSettingsTicketTemplate::fill(percents, {}), percents);
}

// A geolocation reply with every value the client reads; `allowed` 0 refuses the viewer.
json geolocationReply(int allowed)
{
    json user {
        { "id", "u-1234" },
        { "zipcode", "10001" },
        { "allowed", allowed },
        { "city", "New York" },
        { "country", "US" },
        { "ip", "203.0.113.7" },
        { "proxy", 0 },
        { "state", "NY" },
        { "useragent", "Quillmere/1.0" },
        { "xff", { { "ip", "198.51.100.2" } } },
        { "time", "Thu Jan 15 07:00:00 2026 EST" },
    };
    // A refusal adds an error beside the user's values and does not replace them, so address and
    // city can still reach the ticket.
    if (allowed == 0)
        user["error"] = { { "code", 1028 } };
    return { { "user", user } };
}

// A record as the geolocation check hands it over.
json geolocationRecord(json allowed, json headers = { { "Connection", "keep-alive" } })
{
    return {
        { "geouserid", "u-1234" },
        { "geozipcode", 10001 },
        { "geouserallowed", std::move(allowed) },
        { "geousercity", "New York" },
        { "geousercountry", "US" },
        { "geouseripaddress", "203.0.113.7" },
        { "geouserproxy", 0 },
        { "geouserstate", "NY" },
        { "geouseragent", "Quillmere/1.0" },
        { "geouserxff", "198.51.100.2" },
        { "geousertime", "Thu Jan 15 07:00:00 2026 EST" },
        { "georesponseheader", std::move(headers) },
    };
}

// One labelled tag for each network and sign-in fact, so a wrong or blank value can be told by its
// label.
constexpr const char* kNetworkTemplate = "A=%USER_ALLOWED% IP=%USER_IP% C=%USER_COUNTRY% S=%USER_STATE% CITY=%USER_CITY% Z=%USER_ZIP% "
                                         "CIP=%CLIENT_IP% XFF=%CLIENT_XFF% CONN=%CONNECTION_TYPE% UA=%USER_AGENT% "
                                         "COOKIE=%COOKIE% AUTH=%ADOBE_AUTHENTICATION%";

// Offers "general" as its one issue type, so the preset completes that part of the form. The
// template goes into the XML as it is, so it must not contain characters such as "<" or "&".
std::string documentWithTicket(std::string_view ticketTemplate)
{
    return "<support><feedback><form><select><option value=\"general\">General Feedback</option></select></form><ticket>"
        + std::string(ticketTemplate) + "</ticket></feedback></support>";
}

// A provider stands for being signed in, null for signed out. The state is shared by the whole
// process, so tests that sign in have to sign out again.
void signIn(bool signedIn)
{
    std::shared_ptr<CRVNDistributorsDistributorItem> provider;
    if (signedIn) {
        provider = std::make_shared<CRVNDistributorsDistributorItem>();
        provider->set_id("Harbourline");
    }
    CRVNAuth::sharedAuth().setCableProviderDistributor(provider);
}

// Builds the post's parameters without sending them. Each case gives the template, the form's
// values, an optional geolocation record and the sign-in state, and expects the finished ticket
// text.
TEST(SettingsTicketBuildTest, TheTicketCarriesTheFormAppDeviceSignInAndNetworkFacts)
{
    struct Case {
        const char* name;
        const char* ticketTemplate;
        json form;
        std::optional<json> record;
        bool signedIn;
        std::string ticket;
    };
    const json form { { "typeOfFeedback", "general" }, { "email", "a@b.c" }, { "feedback", "It froze" } };
    // Missing facts become blanks, while cookie and sign-in are answered with YES or NO. Allowed
    // is YES for the number 1 and the text "2", NO for 0, and blank for null or no record. Header
    // names match in either case, and headers that are not an object count as absent.
    const std::vector<Case> cases {
        { "form values, the system's major version, an unknown tag", "I=%ISSUE_ID% E=%EMAIL% OS=%OPERATING_SYSTEM% X=%UNKNOWN%", form,
            geolocationRecord(1), false, "I=general E=a@b.c OS=iOS10x X=" },
        { "no geolocation record, signed out", kNetworkTemplate, form, std::nullopt, false,
            "A= IP= C= S= CITY= Z= CIP= XFF= CONN= UA= COOKIE=NO AUTH=NO" },
        { "an allowed viewer, signed in", kNetworkTemplate, form, geolocationRecord(1), true,
            "A=YES IP=203.0.113.7 C=US S=NY CITY=New York Z=10001 CIP=203.0.113.7 XFF=198.51.100.2 CONN=keep-alive UA=Quillmere/1.0 "
            "COOKIE=NO AUTH=YES" },
        { "a refused viewer", kNetworkTemplate, form, geolocationRecord(0), false,
            "A=NO IP=203.0.113.7 C=US S=NY CITY=New York Z=10001 CIP=203.0.113.7 XFF=198.51.100.2 CONN=keep-alive UA=Quillmere/1.0 "
            "COOKIE=NO AUTH=NO" },
        { "allowed as text; the header named in another case", "A=%USER_ALLOWED% CONN=%CONNECTION_TYPE%", form,
            geolocationRecord("2", { { "connection", "close" } }), false, "A=YES CONN=close" },
        { "a record without the values", kNetworkTemplate, form, json { { "geouserallowed", nullptr }, { "georesponseheader", "none" } },
            false, "A= IP= C= S= CITY= Z= CIP= XFF= CONN= UA= COOKIE=NO AUTH=NO" },
        { "tags in the viewer's texts stay", "E=%EMAIL% T=%COMMENT%",
            json { { "typeOfFeedback", "general" }, { "email", "%EMAIL%@x.y" }, { "feedback", "call %USER_IP% 50% off %x%" } },
            geolocationRecord(1), false, "E=%EMAIL%@x.y T=call %USER_IP% 50% off %x%" },
        { "percent signs that are no tags", "a % b %-% c", form, std::nullopt, false, "a % b %-% c" },
        { "app and device", "V=%APP_VERSION% D=%DEVICE_ID% T=%DEVICE_TYPE%", form, std::nullopt, false,
            "V=" + fnd::Bundle::mainBundle().shortVersionString().value_or("") + " D=" + CRVNConfiguration::sharedConfiguration().device()
                + " T=iPhone" },
    };
    fnd::testing::ManualRunLoop loop;
    // With 10.3.1 the operating system tag becomes "iOS10x": the major version is kept and the
    // rest is reduced to an "x".
    fnd::Device::currentDevice().setSystemVersion("10.3.1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.signedIn);
        auto controller = std::make_shared<CRVNSettingsFeedbackController>();
        // Only the template matters here, so the form part is left empty.
        controller->readFeedbackDocument({ { "feedback", { { "form", json::object() }, { "ticket", c.ticketTemplate } } } });
        const json parameters = controller->createTicketWithData(c.form, c.record);
        EXPECT_EQ(parameters.value("ticket", ""), c.ticket);
        EXPECT_EQ(parameters.value("brand", ""), "002");
        EXPECT_EQ(parameters.value("device", ""), CRVNConfiguration::sharedConfiguration().device());
        // Ticket, brand and device, and nothing more: a further fact would have to go into the
        // ticket's text.
        EXPECT_EQ(parameters.size(), 3u);
        EXPECT_EQ(controller->typeOfFeedback(), c.form.value("typeOfFeedback", ""));
        EXPECT_EQ(controller->ticket(), c.ticketTemplate); // the template is never changed
    }
    // Signs out and gives the device its own version back, as both are shared with the tests that
    // follow.
    signIn(false);
    fnd::Device::currentDevice().reset();
}

// The feedback screen against real local servers: the support document, the geolocation check and
// the ticket post.
class SettingsFeedbackTicketTest : public SettingsFeedbackTest {
protected:
    // Covers the three form values and three of the network facts, enough to see in one line
    // whether both sources reached the ticket.
    static constexpr const char* kTicketTemplate = "I=%ISSUE_ID% E=%EMAIL% T=%COMMENT% A=%USER_ALLOWED% IP=%USER_IP% CITY=%USER_CITY%";

    void SetUp() override
    {
        // The base class comes first: it puts its own document at "/support", which is then
        // replaced by one with this fixture's template.
        SettingsFeedbackTest::SetUp();
        signIn(false);
        server.reply("GET", "/support", qmtest::TestHttpReply::text(documentWithTicket(kTicketTemplate), "application/xml"));
        // The check answers a little later: a tap runs the loop, and the overlay is looked at after it.
        auto geolocation = qmtest::TestHttpReply::json(geolocationReply(1));
        geolocation.delay = std::chrono::milliseconds(200);
        server.reply("POST", "/utils/geo/video/geolocation", geolocation);
        server.reply("POST", "/ticket", created());
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        // Both addresses lead to the local server, so the check and the post can be read back from
        // its requests.
        configuration.setMasheryCorvaneUtilsBaseURL(server.url("/utils"));
        configuration.setSupportPostTicketURL(server.url("/ticket"));
        // Clears the record on the shared service, so an earlier test's viewer cannot end up in
        // this test's ticket.
        CRVNWatchService::sharedService().setGeoLocationCookie(std::nullopt);
    }

    static qmtest::TestHttpReply ticketReply(const std::string& response)
    {
        return qmtest::TestHttpReply::text("<support>" + response + "</support>", "application/xml");
    }
    // The 201 is an attribute inside the document; the HTTP status is still 200, which is why a
    // created ticket is reported as "api 200".
    static qmtest::TestHttpReply created() { return ticketReply("<response status=\"201\"><message>Ticket created</message></response>"); }

    // Types both texts and taps "SEND FEEDBACK" (the form scrolled to it).
    void fillAndSend(std::string_view email, std::string_view text)
    {
        type(form->emailField(), email);
        type(form->feedbackTextViewField(), text);
        send();
    }
    // Ends editing and waits for the keyboard to go before it scrolls to the button. It returns
    // straight after the tap, so callers can still see the overlay and the disabled button before
    // they settle.
    void send()
    {
        if (ui::Responder* responder = ui::Responder::currentFirstResponder())
            responder->resignFirstResponder();
        settle(0.3);
        form->scrollView()->scrollRectToVisible(form->sendFeedbackButton()->frame(), false);
        settle(0.3);
        ASSERT_TRUE(driver.tapViewWithText("SEND FEEDBACK")) << driver.lastError();
    }
    // The overlay is looked for on the view of the whole settings screen, not on the form.
    bool overlayShown() const { return CRVNLoadingIndicatorView::loadingViewForView(*settings->view()) != nullptr; }
    std::string lastTicket() const
    {
        auto fields = server.lastRequest("/ticket").formFields();
        auto ticket = fields.find("ticket");
        // A post without a ticket field gives "?", which cannot be mistaken for an empty ticket.
        return ticket == fields.end() ? "?" : ticket->second;
    }

    // The telemetry queued since `from`, as (wrapper key, inner dictionary).
    static size_t eventCount() { return QMTelemetryTracker::sharedManager().appEventsQueue().size(); }
    // The queue is shared and keeps growing, so a test notes eventCount() first and reads from
    // there. The first key of an event's dictionary is its kind, and the value under it holds the
    // details.
    static std::vector<std::pair<std::string, json>> eventsSince(size_t from)
    {
        std::vector<std::pair<std::string, json>> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = from; i < queue.size(); ++i) {
            auto wrapped = queue[i]->toMutableDictionary();
            events.emplace_back(wrapped.begin().key(), wrapped.begin().value());
        }
        return events;
    }
    // The ticket post's reports and app events since `from`, in order ("api 200", "error 000-0307-603",
    // "app app_feedback_submitted").
    static std::vector<std::string> ticketReports(size_t from)
    {
        // Requests for other addresses, such as the support document and the geolocation check,
        // are skipped, and so are errors outside the "000-0307-" group. App events are taken
        // whatever their type, so an unexpected one makes the comparison fail.
        std::vector<std::string> reports;
        for (const auto& [key, event] : eventsSince(from)) {
            if (key == "api_event" && event.value("request_url", "").find("/ticket") != std::string::npos)
                reports.push_back("api " + event.value("response_status", ""));
            else if (key == "error_event" && event.value("error_code", "").rfind("000-0307-", 0) == 0)
                reports.push_back("error " + event.value("error_code", ""));
            else if (key == "app_event")
                reports.push_back("app " + event.value("event_type", ""));
        }
        return reports;
    }
};

// The whole send on both device kinds: the overlay while it runs, the posted fields, then the
// cleared form, the alert and the reports.
TEST_F(SettingsFeedbackTicketTest, ACreatedTicketClearsTheFormThanksTheViewerAndIsReported)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(static_cast<int>(idiom));
        auto screen = openFeedback(idiom);
        ASSERT_TRUE(screen && form);
        // Marked after the screen has opened, so reports made by opening it are not counted.
        const size_t from = eventCount();
        fillAndSend("a@b.c", "call %USER_IP% 50% off %x%");
        // The geolocation answer is 200 milliseconds late, so right after the tap the send is
        // still under way.
        EXPECT_TRUE(overlayShown());
        EXPECT_FALSE(sendEnabled());
        settle();

        const auto fields = server.lastRequest("/ticket").formFields();
        // Compared as a multimap, so the order of the fields does not matter but a field posted
        // twice would fail. The tags the viewer typed arrive as typed, while those of the template
        // are filled.
        EXPECT_EQ((std::multimap<std::string, std::string>(fields)),
            (std::multimap<std::string, std::string> { { "brand", "002" }, { "device", CRVNConfiguration::sharedConfiguration().device() },
                { "ticket", "I=general E=a@b.c T=call %USER_IP% 50% off %x% A=YES IP=203.0.113.7 CITY=New York" } }));
        // Tests just the start of the header, as a character set may follow the type.
        EXPECT_EQ(server.lastRequest("/ticket").header("Content-Type").value_or("").rfind("application/x-www-form-urlencoded", 0), 0u);

        EXPECT_FALSE(overlayShown());
        auto alert = ui::AlertView::visibleAlertView();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), "Thank you for your feedback!");
        EXPECT_EQ(form->emailField()->textView()->text(), CRVNSettingsFeedbackView::kEmailPlaceholder);
        EXPECT_TRUE(form->feedbackTextViewField()->isEmpty());
        EXPECT_FALSE(sendEnabled());
        EXPECT_EQ(ticketReports(from), (std::vector<std::string> { "api 200", "app app_feedback_submitted" }));
        for (const auto& [key, event] : eventsSince(from)) {
            if (key == "app_event") {
                // The app event names the issue type by its code, the same value the ticket
                // carries.
                EXPECT_EQ(event.value("description", ""), "general");
            }
        }
        ASSERT_TRUE(driver.chooseAlertButton("OK")) << driver.lastError();
        settle();
        EXPECT_EQ(top(), screen);
        window.reset();
        settle();
        root = std::make_shared<ui::ViewController>();
    }
}

// All cases run on one form that is filled once. Each failure must therefore leave the texts and
// the button as they were, or the next case could not send.
TEST_F(SettingsFeedbackTicketTest, AnUnsentTicketKeepsTheFormFilledAndSendEnabled)
{
    struct Case {
        const char* name;
        std::optional<qmtest::TestHttpReply> reply; // nothing: no server at the address
        const char* message;
        std::vector<std::string> reports;
    };
    // A 400 inside the document is a proper answer: it asks for a valid e-mail and reports no
    // error. A reply without a status counts as error 603, reported after its "api 200". When the
    // request itself fails, the error comes before the api report.
    const std::vector<Case> cases {
        { "refused", ticketReply("<response status=\"400\"><message>Bad address</message></response>"),
            "Make sure your email is valid and try again", { "api 200" } },
        { "no status", ticketReply("<response><message>Received</message></response>"), "Try again later",
            { "api 200", "error 000-0307-603" } },
        { "an empty reply", qmtest::TestHttpReply::text("", "application/xml"), "Try again later", { "api 200", "error 000-0307-603" } },
        { "a server error", qmtest::TestHttpReply::text("broken", "text/plain", 500), "Try again later", { "error 000-0307-500", "api 500" } },
        { "no server", std::nullopt, "Try again later", { "error 000-0307-403", "api 403" } },
    };
    auto screen = openFeedback();
    ASSERT_TRUE(screen && form);
    type(form->emailField(), "x@refused.invalid");
    type(form->feedbackTextViewField(), "It froze");
    std::string gone;
    {
        // Started just to obtain an address. The server ends with this block, so nothing listens
        // there when the last case posts to it.
        qmtest::TestHttpServer closed;
        gone = closed.url("/ticket");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) {
            server.reply("POST", "/ticket", *c.reply);
            CRVNConfiguration::sharedConfiguration().setSupportPostTicketURL(server.url("/ticket"));
        } else {
            CRVNConfiguration::sharedConfiguration().setSupportPostTicketURL(gone);
        }
        const size_t posted = server.requestCount();
        const size_t from = eventCount();
        send();
        EXPECT_TRUE(overlayShown());
        settle();
        // Without a server the post never arrives, and the last recorded ticket would be that of
        // the case before.
        if (c.reply) {
            // Each send fills the unchanged template anew.
            EXPECT_EQ(lastTicket(), "I=general E=x@refused.invalid T=It froze A=YES IP=203.0.113.7 CITY=New York");
        }
        // Holds even without a ticket server, as the geolocation check still goes to the one that
        // runs.
        EXPECT_GT(server.requestCount(), posted);

        EXPECT_FALSE(overlayShown());
        auto alert = ui::AlertView::visibleAlertView();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Error sending feedback");
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(ticketReports(from), c.reports);
        // The failure report leaves the ticket out (an empty request body is not sent at all).
        for (const auto& [key, event] : eventsSince(from)) {
            if (key == "error_event") {
                EXPECT_FALSE(event.contains("api_request")) << event.dump();
                // The typed address serves as a marker: searching the whole event for it finds the
                // viewer's text under whatever key it might appear.
                EXPECT_EQ(event.dump().find("refused.invalid"), std::string::npos) << event.dump();
            }
        }

        ASSERT_TRUE(driver.chooseAlertButton("OK")) << driver.lastError();
        settle();
        EXPECT_EQ(top(), screen);
        EXPECT_EQ(form->emailField()->textView()->text(), "x@refused.invalid");
        EXPECT_EQ(form->feedbackTextViewField()->textView()->text(), "It froze");
        EXPECT_TRUE(sendEnabled());
    }
}

// Uses the controller alone, without a screen. Whatever the check's outcome, the ticket is posted;
// the outcome decides just which values are filled in.
TEST_F(SettingsFeedbackTicketTest, TheGeolocationOutcomeDecidesTheNetworkValues)
{
    struct Case {
        const char* name;
        qmtest::TestHttpReply geolocation;
        std::string ticket;
    };
    // A refusal still brings its record, so address and city are filled and allowed is NO. The
    // unreadable reply does hold an address, but without the other values it is not used at all
    // and the three tags stay blank, as they do after a 503.
    const std::vector<Case> cases {
        { "allowed", qmtest::TestHttpReply::json(geolocationReply(1)), "I=general E=a@b.c T=Hi A=YES IP=203.0.113.7 CITY=New York" },
        { "refused: the record the refusal carries", qmtest::TestHttpReply::json(geolocationReply(0)),
            "I=general E=a@b.c T=Hi A=NO IP=203.0.113.7 CITY=New York" },
        { "unreadable", qmtest::TestHttpReply::json({ { "user", { { "ip", "203.0.113.7" } } } }), "I=general E=a@b.c T=Hi A= IP= CITY=" },
        { "failed", qmtest::TestHttpReply::text("down", "text/plain", 503), "I=general E=a@b.c T=Hi A= IP= CITY=" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("POST", "/utils/geo/video/geolocation", c.geolocation);
        auto controller = std::make_shared<CRVNSettingsFeedbackController>();
        controller->readFeedbackDocument({ { "feedback", { { "form", json::object() }, { "ticket", kTicketTemplate } } } });
        // Taken anew for each case, so the reports of earlier posts stay out of the comparison.
        const size_t from = eventCount();
        controller->createAndPostTicketWithData({ { "typeOfFeedback", "general" }, { "email", "a@b.c" }, { "feedback", "Hi" } });
        controller.reset(); // the check and the post keep it
        settle();
        EXPECT_EQ(lastTicket(), c.ticket);
        EXPECT_EQ(ticketReports(from), (std::vector<std::string> { "api 200", "app app_feedback_submitted" }));
    }
}

// The viewer goes back while the geolocation check is still waiting. The post, its reports and the
// thank-you must follow all the same, and the controller must be released afterwards.
TEST_F(SettingsFeedbackTicketTest, AReplyAfterTheViewerLeftIsStillReported)
{
    auto screen = openFeedback();
    ASSERT_TRUE(screen && form);
    const size_t from = eventCount();
    fillAndSend("a@b.c", "Bye");
    screen->backButtonClicked();
    // A weak pointer, so the test does not itself keep the controller alive; the screen is let go
    // on the next line for the same reason.
    auto controller = std::weak_ptr<CRVNSettingsFeedbackController>(screen->feedbackController());
    screen.reset();
    settle();
    // Makes the next check mean something, since a null top screen would also fail the cast.
    EXPECT_NE(top(), nullptr);
    EXPECT_FALSE(std::dynamic_pointer_cast<CRVNSettingsFeedbackViewController>(top()));
    EXPECT_EQ(ticketReports(from), (std::vector<std::string> { "api 200", "app app_feedback_submitted" }));
    // The thank-you appears although the feedback screen has gone.
    ASSERT_TRUE(driver.chooseAlertButton("OK")) << driver.lastError();
    settle();
    // With the replies handled and the alert closed nothing holds the controller any longer; a
    // lasting reference would show up here.
    EXPECT_TRUE(controller.expired());
}

TEST_F(SettingsFeedbackTicketTest, AnAlertThatGoesBackLeavesTheScreenOnOK)
{
    for (bool goBack : { false, true }) {
        SCOPED_TRACE(goBack);
        auto screen = openFeedback();
        ASSERT_TRUE(screen);
        // Raises the alert directly, so that the last argument is all that differs between the two
        // passes.
        screen->feedbackController()->showAlertWithTitle("Error sending feedback", "Try again later", goBack);
        settle();
        ASSERT_TRUE(driver.chooseAlertButton("OK")) << driver.lastError();
        settle();
        // Without going back the same screen must still be on top after OK; with it another screen
        // must be.
        EXPECT_EQ(top() == screen, !goBack);
        window.reset();
        settle();
        root = std::make_shared<ui::ViewController>();
    }
}

} // namespace
