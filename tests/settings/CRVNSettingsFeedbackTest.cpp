#include "SettingsTestSupport.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/Screen.h"
#include "settings/CRVNSettingsFeedbackViewController.h"
#include "settings/CRVNSettingsHelpAndFaqViewController.h"
#include "util/CRVNAlertViewManager.h"

namespace {

using namespace settingstest;

// Three issue types; in label order "A video does not play", "Apps", "General Feedback".
constexpr const char* kFeedbackDocument = "<support><feedback><form><select name=\"issue\">"
                                          "<option value=\"playback\">A video does not play</option>"
                                          "<option value=\"general\">General Feedback</option>"
                                          "<option value=\"apps\">Apps</option>"
                                          "</select></form><ticket>Issue: %ISSUE_ID%</ticket></feedback></support>";

const gfx::Color kGrey = gfx::Color::rgb255(153, 153, 153);

class RecordingForm : public CRVNSettingsFeedbackViewDelegate {
public:
    void submitFormWithData(const json& data) override { submitted.push_back(data); }
    void helpButtonClicked() override {}
    std::vector<json> submitted;
};

class SettingsFeedbackTest : public SettingsScreenTest {
protected:
    void SetUp() override
    {
        SettingsScreenTest::SetUp();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        ui::Keyboard::sharedKeyboard().reset();
        server.reply("GET", "/support", qmtest::TestHttpReply::text(kFeedbackDocument, "application/xml"));
    }
    void TearDown() override
    {
        if (ui::Responder* responder = ui::Responder::currentFirstResponder())
            responder->resignFirstResponder();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        SettingsScreenTest::TearDown();
        ui::Keyboard::sharedKeyboard().reset();
        ui::Application::sharedApplication().setOpenableSchemes({ "http", "https" });
    }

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
        if (!field->textView()->isFirstResponder()) {
            if (ui::Responder* responder = ui::Responder::currentFirstResponder())
                responder->resignFirstResponder();
            form->scrollView()->scrollRectToVisible(field->frame(), false);
            settle(0.3);
        }
        std::string error;
        ASSERT_TRUE(ui::listdriver::typeText(*field->textView(), text, &error)) << error;
    }
    bool sendEnabled() const { return form->sendFeedbackButton()->isEnabled(); }
    std::string issueShown() const { return form->typeOfFeedbackField()->dropdownView()->label()->text(); }

    std::shared_ptr<CRVNSettingsFeedbackView> form;
};

TEST_F(SettingsFeedbackTest, TheScreenShowsTheFormAndReportsItsPage)
{
    for (auto idiom : { fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(static_cast<int>(idiom));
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
        EXPECT_EQ(form->feedbackTextViewField()->textView()->tag(), 0);
        EXPECT_EQ(form->emailField()->textView()->text(), CRVNSettingsFeedbackView::kEmailPlaceholder);
        EXPECT_EQ(form->sendFeedbackButton()->currentTitle(), "SEND FEEDBACK");
        EXPECT_EQ(form->sendFeedbackButton()->currentTitleColor(), kGrey);

        // The column: 30 points in from each side, its parts 30 points apart.
        const double width = form->bounds().width();
        const std::vector<std::shared_ptr<ui::View>> parts { form->feedbackCopyWrites(), form->typeOfFeedbackField(), form->emailField(),
            form->feedbackTextViewField(), form->sendFeedbackButton() };
        for (size_t i = 0; i < parts.size(); ++i) {
            gfx::Rect frame = parts[i]->convertRectToView(parts[i]->bounds(), form.get());
            EXPECT_EQ(frame.x(), 30) << i;
            EXPECT_EQ(frame.width(), width - 60) << i;
            if (i > 0) {
                EXPECT_NEAR(parts[i]->frame().y() - parts[i - 1]->frame().maxY(), 30, 0.01) << i;
            }
        }
        EXPECT_EQ(form->typeOfFeedbackField()->dropdownView()->bounds().height(), 40);
        EXPECT_NEAR(form->scrollView()->contentSize().height, form->sendFeedbackButton()->frame().maxY() + 30, 0.01);

        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
        settle();
        EXPECT_EQ(top(), settings->overviewViewController());
        window.reset();
        settle();
        root = std::make_shared<ui::ViewController>();
    }
}

TEST_F(SettingsFeedbackTest, SendWaitsForTheIssueTypeThatTheDocumentPresets)
{
    server.reply("GET", "/support", qmtest::TestHttpReply::text("gone", "text/plain", 404));
    ASSERT_TRUE(openFeedback());
    type(form->emailField(), "you@example.com");
    type(form->feedbackTextViewField(), "It froze");
    EXPECT_FALSE(form->emailField()->isEmpty());
    EXPECT_FALSE(sendEnabled());
    EXPECT_EQ(issueShown(), "");

    server.reply("GET", "/support", qmtest::TestHttpReply::text(kFeedbackDocument, "application/xml"));
    ASSERT_TRUE(driver.chooseAlertButton("Retry")) << driver.lastError();
    settle();
    EXPECT_EQ(issueShown(), "General Feedback");
    EXPECT_EQ(form->typeOfFeedbackField()->selectedOption(), "general");
    EXPECT_TRUE(sendEnabled());
    EXPECT_EQ(form->sendFeedbackButton()->currentTitleColor(), gfx::Color::rgb255(9, 183, 194));
    auto screen = std::dynamic_pointer_cast<CRVNSettingsFeedbackViewController>(top());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->feedbackController()->ticket(), "Issue: %ISSUE_ID%");
}

TEST_F(SettingsFeedbackTest, AFailedDocumentsCancelLeavesTheScreen)
{
    server.reply("GET", "/support", qmtest::TestHttpReply::text("<support><feedback><form/></feedback></support>", "application/xml"));
    ASSERT_TRUE(openFeedback());
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
    settle();
    EXPECT_EQ(top(), settings->overviewViewController());
}

TEST_F(SettingsFeedbackTest, TheOptionsFollowTheirLabelsOrderAndPresetGeneralFeedbackOrTheFirst)
{
    ASSERT_TRUE(openFeedback());
    const auto option = [](const char* value, const char* label) { return json { { "_value", value }, { "__text", label } }; };
    struct Case {
        const char* name;
        json options;
        std::vector<std::string> rows;
        std::string shown;
        std::string code;
    };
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
        for (int row = 0; row < picker->numberOfRowsInComponent(0); ++row)
            rows.push_back(picker->titleForRow(row, 0).value_or("?"));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(issueShown(), c.shown);
        EXPECT_EQ(form->typeOfFeedbackField()->selectedOption(), c.code);
        EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), c.shown);
    }
}

TEST_F(SettingsFeedbackTest, TextFieldsCountAnyTextAndShowTheirPlaceholdersWhenEmpty)
{
    ASSERT_TRUE(openFeedback());
    auto email = form->emailField();
    auto text = form->feedbackTextViewField();

    // Editing takes the placeholder away; the field is still empty.
    type(email, " ");
    EXPECT_FALSE(email->isEmpty());
    EXPECT_EQ(email->textView()->textColor(), gfx::Color::black());
    EXPECT_EQ(email->textView()->tag(), 1);
    type(text, "x");
    EXPECT_TRUE(sendEnabled()); // a blank counts as a value
    text->textView()->deleteBackward();
    EXPECT_TRUE(text->isEmpty());
    EXPECT_FALSE(sendEnabled());
    EXPECT_EQ(text->textView()->text(), "");

    // The e-mail field takes no line break, typed or pasted; the feedback takes lines and grows.
    email->textView()->becomeFirstResponder();
    email->textView()->insertText("\n");
    email->textView()->insertText("a\nb");
    email->textView()->insertText("a\u2028b");
    EXPECT_EQ(email->textView()->text(), " ");
    const double oneLine = text->textView()->bounds().height();
    type(text, "It froze\nThen it played\nThen it froze again");
    settle(0.1);
    EXPECT_EQ(text->textView()->text(), "It froze\nThen it played\nThen it froze again");
    EXPECT_GT(text->textView()->bounds().height(), 2.5 * oneLine);
    EXPECT_NEAR(form->sendFeedbackButton()->frame().y() - text->frame().maxY(), 30, 0.01);

    // Done brings the placeholder back only on an empty text.
    text->doneButtonClickedDismissKeyboard();
    EXPECT_FALSE(text->isEmpty());
    EXPECT_EQ(text->textView()->tag(), 1);
    email->textView()->becomeFirstResponder();
    email->textView()->deleteBackward();
    ASSERT_TRUE(driver.tapViewWithText("Done")) << driver.lastError();
    EXPECT_TRUE(email->isEmpty());
    EXPECT_EQ(email->textView()->text(), CRVNSettingsFeedbackView::kEmailPlaceholder);
    EXPECT_EQ(email->textView()->textColor(), kGrey);
    EXPECT_FALSE(email->textView()->isFirstResponder());

    // Clearing the form: placeholders back, the default issue type, the button disabled.
    type(email, "you@example.com");
    form->typeOfFeedbackField()->setOptionFromIndex(0);
    EXPECT_TRUE(sendEnabled());
    form->clearForm();
    EXPECT_EQ(email->textView()->text(), CRVNSettingsFeedbackView::kEmailPlaceholder);
    EXPECT_EQ(text->textView()->text(), "We'd love to hear from you...");
    EXPECT_TRUE(email->isEmpty() && text->isEmpty());
    EXPECT_EQ(issueShown(), "General Feedback");
    EXPECT_FALSE(sendEnabled());
    form->reactivateForm();
    EXPECT_FALSE(sendEnabled());
}

TEST_F(SettingsFeedbackTest, ThePickerAppliesItsRowOnDoneAndKeepsTheOldOneOnCancel)
{
    ASSERT_TRUE(openFeedback());
    auto field = form->typeOfFeedbackField();
    auto picker = field->pickerView();
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("feedback-issue")) << driver.lastError();
    EXPECT_EQ(ui::Keyboard::sharedKeyboard().inputView(), picker);
    EXPECT_EQ(picker->window(), window.get());
    EXPECT_EQ(field->pickerToolbar()->window(), window.get());
    EXPECT_EQ(field->pickerToolbar()->barStyle(), ui::BarStyle::BlackTranslucent);

    picker->userSelectRow(0, 0);
    ASSERT_TRUE(driver.tapViewWithText("Cancel")) << driver.lastError();
    EXPECT_EQ(issueShown(), "General Feedback");
    EXPECT_EQ(picker->window(), nullptr);

    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("feedback-issue")) << driver.lastError();
    picker->userSelectRow(1, 0);
    ASSERT_TRUE(driver.tapViewWithText("Done")) << driver.lastError();
    EXPECT_EQ(issueShown(), "Apps");
    EXPECT_EQ(field->selectedOption(), "apps");
    EXPECT_FALSE(ui::Keyboard::sharedKeyboard().isVisible());
}

TEST_F(SettingsFeedbackTest, DoneOnAPickerWithoutRowsChangesNothing)
{
    server.reply("GET", "/support", qmtest::TestHttpReply::text("gone", "text/plain", 500));
    ASSERT_TRUE(openFeedback());
    auto field = form->typeOfFeedbackField();
    field->handleSingleTap();
    EXPECT_EQ(field->pickerView()->numberOfRowsInComponent(0), 0);
    field->doneButtonClicked();
    EXPECT_TRUE(field->isEmpty());
    EXPECT_EQ(field->selectedOption(), "");
    EXPECT_EQ(issueShown(), "");
    EXPECT_FALSE(ui::Keyboard::sharedKeyboard().isVisible());
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
}

TEST_F(SettingsFeedbackTest, TheFormMakesRoomForTheKeyboardAndScrollsToTheFieldBeingEdited)
{
    ASSERT_TRUE(openFeedback());
    auto scroll = form->scrollView();
    type(form->feedbackTextViewField(), "Hello");
    EXPECT_EQ(scroll->contentInset().bottom, 0); // not before did-show
    settle(0.3);
    EXPECT_EQ(form->focusField(), form->feedbackTextViewField());
    EXPECT_EQ(scroll->contentInset().bottom, 216 + 44); // the keys and the Done toolbar
    EXPECT_EQ(scroll->scrollIndicatorInsets().bottom, 216 + 44);
    EXPECT_EQ(scroll->contentSize().width, 1);
    // The field is in view above the keyboard.
    const gfx::Rect field = form->feedbackTextViewField()->frameInWindow();
    EXPECT_LE(field.maxY(), ui::Keyboard::sharedKeyboard().frame().y() + 0.5);

    form->dismissKeyboard();
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    EXPECT_EQ(scroll->scrollIndicatorInsets().bottom, 0);

    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("feedback-issue")) << driver.lastError();
    settle(0.3);
    EXPECT_EQ(scroll->contentInset().bottom, 216 + 44); // the picker and its toolbar
}

TEST_F(SettingsFeedbackTest, SendHandsTheThreeValuesOverAndPreparesTheThankYou)
{
    ASSERT_TRUE(openFeedback());
    auto recorder = std::make_shared<RecordingForm>();
    form->setDelegate(recorder);
    type(form->emailField(), "you@example.com");
    type(form->feedbackTextViewField(), "It froze");
    // The button is reached above the keyboard, which is still up.
    settle(0.3);
    form->scrollView()->scrollRectToVisible(form->sendFeedbackButton()->frame(), false);
    settle(0.3);
    ASSERT_TRUE(ui::Keyboard::sharedKeyboard().isVisible());
    ASSERT_TRUE(driver.tapViewWithText("SEND FEEDBACK")) << driver.lastError();
    ASSERT_EQ(recorder->submitted.size(), 1u);
    EXPECT_EQ(recorder->submitted[0], (json { { "typeOfFeedback", "general" }, { "feedback", "It froze" }, { "email", "you@example.com" } }));
    EXPECT_FALSE(sendEnabled());
    EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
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
    EXPECT_TRUE(sendEnabled());
    EXPECT_EQ(ui::Responder::currentFirstResponder(), nullptr);
}

TEST_F(SettingsFeedbackTest, TheIntroductionsLinksOpenHelpInTheAppAndCallCustomerService)
{
    ui::Application::sharedApplication().setOpenableSchemes({ "http", "https", "tel" });
    ASSERT_TRUE(openFeedback());
    auto textView = form->feedbackCopyWrites()->textView();
    EXPECT_EQ(textView->text(), std::string(CRVNFeedbackCopyWrites::kSupportText) + "1-855-555-0147");
    const std::string& shown = textView->text();
    const auto tapWord = [&](std::string_view word) {
        const size_t at = shown.find(word);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(textView->attributedText().attributesAtIndex(at).foregroundColor, gfx::Color::rgb255(9, 183, 194));
        gfx::Point point = textView->convertPointToView(textView->rectForCharacterAtIndex(at + 1).center(), nullptr);
        ASSERT_TRUE(driver.tapAtPoint(point)) << driver.lastError();
        settle();
    };
    const size_t fetched = server.requestCount();
    tapWord("Help");
    auto help = std::dynamic_pointer_cast<CRVNSettingsHelpAndFaqViewController>(top());
    ASSERT_TRUE(help);
    EXPECT_GT(server.requestCount(), fetched); // the help screen asks for the document itself
    EXPECT_TRUE(ui::Application::sharedApplication().openedURLs().empty());
    // This document has no help topics: the help screen's alert, whose Cancel leaves it.
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
    settle();

    tapWord("1-855-555-0147");
    EXPECT_EQ(ui::Application::sharedApplication().openedURLs(), std::vector<std::string> { "tel://1-855-555-0147" });
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNSettingsFeedbackViewController>(top()));
}

} // namespace
