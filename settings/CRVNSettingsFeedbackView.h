// The feedback form: the introduction, then the issue type, the e-mail address and the feedback text,
// then "SEND FEEDBACK", in a column 30 points in from each side, scrolling vertically. The button is
// enabled only while none of the three fields is empty (the issue type fills itself once the support
// document's options arrive). Sending dismisses the keyboard, prepares the thank-you alert, disables
// the button and hands {"typeOfFeedback", "feedback", "email"} to the delegate; the ticket then
// clears the form and shows the alert (presentFeedback), or re-enables the button (reactivateForm).
// The form moves for the keyboard: the bottom inset is the keyboard's height while it shows, and the
// field being edited is scrolled into view. Identifiers: "feedback-issue" (the issue-type box),
// "feedback-email", "feedback-text" (the two text views), "feedback-send". Made with create(); main
// thread only.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "settings/CRVNFeedbackCopyWrites.h"
#include "settings/CRVNFormOptionField.h"
#include "settings/CRVNFormTextViewField.h"
#include "settings/FormFieldDelegate.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

class CRVNSettingsFeedbackViewDelegate {
public:
    virtual ~CRVNSettingsFeedbackViewDelegate() = default;
    // The three values: "typeOfFeedback" (the issue type's code), "feedback" and "email".
    virtual void submitFormWithData(const nlohmann::json& data) = 0;
    virtual void helpButtonClicked() = 0;
};

class CRVNSettingsFeedbackView : public ui::View, public FormFieldDelegate, public CRVNFeedbackCopyWritesDelegate {
public:
    static constexpr std::string_view kIssueCaption = "TYPE OF ISSUE";
    static constexpr std::string_view kIssuePlaceholder = "General Feedback";
    static constexpr std::string_view kEmailCaption = "EMAIL";
    static constexpr std::string_view kEmailPlaceholder = "yourname@example.com";
    static constexpr std::string_view kFeedbackCaption = "FEEDBACK";
    static constexpr std::string_view kFeedbackPlaceholder = "We'd love to hear from you...";
    static constexpr std::string_view kSendTitle = "SEND FEEDBACK";
    static constexpr std::string_view kThankYouMessage = "Thank you for your feedback!";
    static constexpr std::string_view kThankYouButton = "OK";
    static constexpr std::string_view kIssueIdentifier = "feedback-issue";
    static constexpr std::string_view kEmailIdentifier = "feedback-email";
    static constexpr std::string_view kFeedbackIdentifier = "feedback-text";
    static constexpr std::string_view kSendIdentifier = "feedback-send";
    static constexpr double kMargin = 30; // the column's sides and the gaps between its parts
    static constexpr double kFocusOffset = 10;

    static std::shared_ptr<CRVNSettingsFeedbackView> create();
    ~CRVNSettingsFeedbackView() override;

    std::string className() const override { return "CRVNSettingsFeedbackView"; }

    std::shared_ptr<CRVNSettingsFeedbackViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsFeedbackViewDelegate> delegate) { m_delegate = std::move(delegate); }
    const nlohmann::json& formData() const { return m_formData; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<ui::View>& scrollContainer() const { return m_scrollContainer; }
    const std::shared_ptr<CRVNFeedbackCopyWrites>& feedbackCopyWrites() const { return m_feedbackCopyWrites; }
    const std::shared_ptr<CRVNFormTextViewField>& emailField() const { return m_emailField; }
    const std::shared_ptr<CRVNFormOptionField>& typeOfFeedbackField() const { return m_typeOfFeedbackField; }
    const std::shared_ptr<CRVNFormTextViewField>& feedbackTextViewField() const { return m_feedbackTextViewField; }
    const std::shared_ptr<ui::Button>& sendFeedbackButton() const { return m_sendFeedbackButton; }
    // The field that last began editing (nothing until one does).
    const std::shared_ptr<ui::View>& focusField() const { return m_focusField; }
    // The thank-you alert prepared at the last send.
    const std::shared_ptr<ui::AlertView>& feedbackAlertView() const { return m_feedbackAlertView; }

    void loadContent();
    void setupConstraints();
    // The document's feedback/form record: its options become the issue types (label to code; a
    // later option with the same label replaces the earlier).
    void setFormData(const nlohmann::json& formData);
    void sendFeedbackButtonDidClick();
    // Shows the thank-you alert prepared at send time.
    void presentFeedback();
    // Every field back to its default, the button disabled.
    void clearForm();
    // The button follows the fields again.
    void reactivateForm();
    bool fieldsAreValid() const;
    void dismissKeyboard();

    void registerForKeyboardNotifications();
    void keyboardWasShown(const fnd::Notification& notification);
    void keyboardWillBeHidden(const fnd::Notification& notification);

    void didValueChange(const std::string& value, ui::View& field) override;
    void didFocus(ui::View& field) override;
    void helpButtonClicked() override;

private:
    // The content one point wide (the column never scrolls sideways).
    void narrowContent();

    std::weak_ptr<CRVNSettingsFeedbackViewDelegate> m_delegate;
    nlohmann::json m_formData;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_scrollContainer;
    std::shared_ptr<CRVNFeedbackCopyWrites> m_feedbackCopyWrites;
    std::shared_ptr<CRVNFormTextViewField> m_emailField;
    std::shared_ptr<CRVNFormOptionField> m_typeOfFeedbackField;
    std::shared_ptr<CRVNFormTextViewField> m_feedbackTextViewField;
    std::shared_ptr<ui::Button> m_sendFeedbackButton;
    std::shared_ptr<ui::View> m_focusField;
    std::shared_ptr<ui::AlertView> m_feedbackAlertView;
    fnd::NotificationToken m_keyboardShown;
    fnd::NotificationToken m_keyboardHidden;
};
