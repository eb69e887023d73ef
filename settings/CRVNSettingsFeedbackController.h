// The feedback screen's controller: builds the form into the screen's view and fetches the support
// document when it loads (and again on Retry). A feedback document fills the form's issue types and
// keeps the ticket template; a failed or unusable one shows the connection-failure alert, whose
// Cancel sends the delegate's backButtonClicked. The form's values start the ticket
// (createAndPostTicketWithData). Help, back and the loading overlay go to the delegate (the
// screen). The document request's completion and the alert's actions hold the controller weakly.
//
// The ticket: with the loading overlay up, the geolocation check runs; its record (or, for a viewer
// refused at this location, the record the refusal carries; for any other failure none) fills the
// template with the form's values, app and device facts and the sign-in state, and the ticket is
// posted with the brand and device codes. A created ticket ("201") clears the form, shows the
// thank-you alert and reports app_feedback_submitted; any other status, a reply without a status
// and a failed request show "Error sending feedback" and hand the form back as it was, send
// enabled. The check's and the post's callbacks hold the controller, so a reply that arrives after
// the viewer left still sends its telemetry. Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/AlertView.h"
#include "settings/CRVNSettingsFeedbackView.h"
#include "settings/CRVNSettingsSupportClient.h"
#include "settings/CRVNSettingsTicketTemplate.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNSettingsFeedbackControllerDelegate {
public:
    virtual ~CRVNSettingsFeedbackControllerDelegate() = default;
    virtual void helpButtonClicked() = 0;
    virtual void backButtonClicked() = 0;
    virtual void showLoadingView() = 0;
    virtual void hideLoadingView() = 0;
};

class CRVNSettingsFeedbackController : public CRVNSettingsFeedbackViewDelegate,
                                       public ui::AlertViewDelegate,
                                       public std::enable_shared_from_this<CRVNSettingsFeedbackController> {
public:
    static constexpr std::string_view kErrorTitle = "Error sending feedback";
    static constexpr std::string_view kRefusedMessage = "Make sure your email is valid and try again";
    static constexpr std::string_view kTryAgainMessage = "Try again later";
    static constexpr std::string_view kAlertButton = "OK";
    static constexpr std::string_view kCreatedStatus = "201";

    std::shared_ptr<CRVNSettingsFeedbackControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsFeedbackControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }
    const std::shared_ptr<CRVNSettingsFeedbackView>& feedbackView() const { return m_feedbackView; }
    // The support document's ticket template; nothing until a feedback document has arrived.
    const std::optional<std::string>& ticket() const { return m_ticket; }
    // The issue-type code of the ticket last built.
    const std::string& typeOfFeedback() const { return m_typeOfFeedback; }

    // Adds the form to the content view, then fetches the support document.
    void loadContent();
    void setupConstraints();
    void requestSupportDevice();
    void showFetchDataAlert();
    // Fills the form from a feedback document and keeps its ticket template.
    void readFeedbackDocument(const nlohmann::json& document);
    // Shows the loading overlay, runs the geolocation check, then builds and posts the ticket from
    // the form's values ("typeOfFeedback", "email", "feedback").
    void createAndPostTicketWithData(const nlohmann::json& data);
    // The ticket's parameters {"ticket", "brand", "device"}: the template filled from the form's
    // values and the geolocation record (nothing when there is none). Keeps the issue type.
    nlohmann::json createTicketWithData(const nlohmann::json& data, const std::optional<nlohmann::json>& geoInfo);
    // The tag values of a ticket, tags as keys: the form's values, the app version, the device code
    // and model, the sign-in state, "%COOKIE%" "NO", the system's major version ("iOS10x") and the
    // record's network facts. A value that the record (or its "georesponseheader") lacks is "", as
    // is every network value without a record.
    static CRVNSettingsTicketTemplate::Values ticketValues(const nlohmann::json& data, const std::optional<nlohmann::json>& geoInfo);
    // The text without its tags.
    static std::string cleanTicketTagsInTicket(std::string_view ticket);
    // Posts the ticket's parameters and tells the viewer the outcome.
    void postTicket(const nlohmann::json& parameters);
    // One "OK" button; with goBackOnCancel the controller is the alert's delegate, and its dismissal
    // sends the delegate's backButtonClicked.
    void showAlertWithTitle(const std::string& title, const std::string& message, bool goBackOnCancel);
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alertView, long buttonIndex) override;

    void submitFormWithData(const nlohmann::json& data) override;
    void helpButtonClicked() override;
    void showLoadingView();
    void hideLoadingView();

private:
    void handleTicketReply(CRVNSettingsSupportClient::Outcome outcome, const nlohmann::json& reply);
    // The form back as it was: the alert, then send follows the fields again.
    void handBackForm(std::string_view message);

    std::weak_ptr<CRVNSettingsFeedbackControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<CRVNSettingsFeedbackView> m_feedbackView;
    std::optional<std::string> m_ticket;
    std::string m_typeOfFeedback;
};
