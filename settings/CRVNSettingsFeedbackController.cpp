/*
 * Connects the feedback form with the support service. Loading builds the form and requests the
 * support document, whose form data goes to the view and whose ticket template stays in m_ticket.
 * A submitted form then passes through the geolocation check, createTicketWithData, postTicket and
 * handleTicketReply, which either clears the form or hands it back. The loading overlay goes up at
 * the first of these steps and comes down at the last. m_typeOfFeedback carries the issue type
 * from the building of the ticket to the report of its success.
 */
#include "settings/CRVNSettingsFeedbackController.h"

#include "settings/CRVNSettingsDocumentFetch.h"
#include "settings/CRVNSettingsLayout.h"
#include "settings/CRVNSettingsSupportClient.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNWatchService.h"
#include "content/QMParser.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/TextValues.h"
#include "platform/net/HttpHeaders.h"
#include "signin/CRVNAuth.h"
#include "tracking/QMTAppEvent.h"
#include "tracking/QMTelemetryTracker.h"

namespace {

using json = nlohmann::json;

// The record's value under the key as text; "" when it is missing.
std::string recordText(const json& record, std::string_view key)
{
    return QMParser::NSStringConsistencyCheck(QMParser::valueForKey(record, key));
}

// The "Connection" field of the geolocation reply's header fields. Header names are matched as
// HTTP matches them, without regard to case.
std::string connectionType(const json& record)
{
    // Anything but an object, including a record without header fields, leads to an empty
    // connection type.
    const json& headers = QMParser::valueForKey(record, CRVNWatchService::kGeoResponseHeaderKey);
    if (!headers.is_object())
        return {};
    // The exact spelling is tried first by direct lookup; only when that misses does the loop
    // compare every name. A reply with {"connection": "keep-alive"} misses here and is matched by
    // the loop, which returns "keep-alive".
    if (auto exact = headers.find("Connection"); exact != headers.end())
        return QMParser::NSStringConsistencyCheck(*exact);
    for (const auto& [name, value] : headers.items()) {
        if (net::HttpHeaders::namesEqual(name, "Connection"))
            return QMParser::NSStringConsistencyCheck(value);
    }
    return {};
}

} // namespace

// Needs the controller to be owned by a shared_ptr already, as it hands itself to the form as
// delegate.
void CRVNSettingsFeedbackController::loadContent()
{
    m_feedbackView = CRVNSettingsFeedbackView::create();
    m_feedbackView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_feedbackView->setDelegate(std::static_pointer_cast<CRVNSettingsFeedbackViewDelegate>(shared_from_this()));
    if (m_contentView)
        m_contentView->addSubview(m_feedbackView);
    m_feedbackView->loadContent();
    m_feedbackView->setupConstraints();
    // Comes after the form's loadContent, because the document's arrival calls setFormData, which
    // uses the issue field made there.
    requestSupportDevice();
}

// Runs after loadContent; without a form or a content view it does nothing.
void CRVNSettingsFeedbackController::setupConstraints()
{
    if (m_contentView && m_feedbackView)
        crvn_settings::fillContainer(m_feedbackView, m_contentView);
}

void CRVNSettingsFeedbackController::requestSupportDevice()
{
    // Passes one method for a feedback document and one for failure. The failure alert is given
    // this same method for its retry, so every retry is a complete new fetch.
    crvn_settings::fetchSupportDocument(shared_from_this(), CRVNSettingsSupportClient::Request::FeedbackDocument, &CRVNSettingsFeedbackController::readFeedbackDocument,
        &CRVNSettingsFeedbackController::showFetchDataAlert);
}

void CRVNSettingsFeedbackController::showFetchDataAlert()
{
    crvn_settings::showSupportDocumentAlert(shared_from_this(), &CRVNSettingsFeedbackController::requestSupportDevice);
}

void CRVNSettingsFeedbackController::readFeedbackDocument(const nlohmann::json& document)
{
    // value() throws on anything but an object, hence the check first. A document without
    // "feedback" counts as an empty object and goes on, giving the form null data; one whose
    // "feedback" is, say, a string stops at the next check and leaves the form and the template as
    // they were.
    const nlohmann::json feedback = document.is_object() ? document.value("feedback", nlohmann::json::object()) : nlohmann::json::object();
    if (!feedback.is_object())
        return;
    if (m_feedbackView)
        m_feedbackView->setFormData(feedback.value("form", nlohmann::json()));
    m_ticket = CRVNSettingsSupportClient::text(feedback.value("ticket", nlohmann::json()));
}

void CRVNSettingsFeedbackController::createAndPostTicketWithData(const nlohmann::json& data)
{
    // Goes up before the check starts and stays through both requests, until handleTicketReply
    // takes it down.
    showLoadingView();
    // Both callbacks keep the controller until the ticket's reply has been handled.
    auto self = shared_from_this();
    // Both outcomes end in postTicket, so a failed location check does not hold the feedback back.
    // The form's values are captured by copy because the caller's reference may be gone when a
    // callback runs.
    CRVNWatchService::sharedService().requestGeoLocationAuthorizationOnSuccess(
        [self, data](const json& geoInfo) { self->postTicket(self->createTicketWithData(data, geoInfo)); },
        [self, data](const fnd::Error& error) {
            // A viewer refused at this location still sends feedback, with the refused record.
            std::optional<json> geoInfo;
            // Only an error of the geolocation domain can carry a record. For another domain, or
            // without the key, geoInfo stays empty and the network values become "".
            if (error.domain == CRVNWatchService::kGeoLocationErrorDomain && error.userInfo.is_object()) {
                if (auto record = error.userInfo.find(CRVNWatchService::kGeoInfoOnErrorKey); record != error.userInfo.end())
                    geoInfo = *record;
            }
            self->postTicket(self->createTicketWithData(data, geoInfo));
        });
}

CRVNSettingsTicketTemplate::Values CRVNSettingsFeedbackController::ticketValues(const nlohmann::json& data, const std::optional<nlohmann::json>& geoInfo)
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    const auto& device = fnd::Device::currentDevice();
    // These values come from the form, the app and the device and do not depend on the geolocation
    // record. For the system, a version "10.3.1" is read as the integer 10 and gives "iOS10x".
    CRVNSettingsTicketTemplate::Values values {
        { "%ISSUE_ID%", recordText(data, "typeOfFeedback") },
        { "%EMAIL%", recordText(data, "email") },
        { "%COMMENT%", recordText(data, "feedback") },
        { "%APP_VERSION%", fnd::Bundle::mainBundle().shortVersionString().value_or("") },
        { "%DEVICE_ID%", configuration.device() },
        { "%DEVICE_TYPE%", device.model() },
        { "%ADOBE_AUTHENTICATION%", CRVNAuth::sharedAuth().cableProviderDistributor() ? "YES" : "NO" },
        { "%COOKIE%", "NO" },
        { "%OPERATING_SYSTEM%", fnd::format("iOS%ldx", fnd::integerValue(device.systemVersion())) },
    };
    // A missing record, or one that is not an object, becomes an empty object, so the lookups
    // below need no checks of their own. It is a named local because allowed may refer into it.
    const json record = geoInfo && geoInfo->is_object() ? *geoInfo : json::object();
    const json& allowed = QMParser::valueForKey(record, CRVNWatchService::kGeoUserAllowedKey);
    // Three results: no entry gives "", a number other than 0 gives "YES" and 0 gives "NO". An
    // unknown answer is thus kept apart from a refusal.
    values["%USER_ALLOWED%"] = allowed.is_null() ? "" : QMParser::NSIntegerConsistencyCheck(allowed) != 0 ? "YES" : "NO";
    values["%USER_IP%"] = recordText(record, CRVNWatchService::kGeoUserIpAddressKey);
    values["%USER_COUNTRY%"] = recordText(record, CRVNWatchService::kGeoUserCountryKey);
    values["%USER_STATE%"] = recordText(record, CRVNWatchService::kGeoUserStateKey);
    values["%USER_CITY%"] = recordText(record, CRVNWatchService::kGeoUserCityKey);
    values["%USER_ZIP%"] = recordText(record, CRVNWatchService::kGeoZipCodeKey);
    // Takes the same record entry as "%USER_IP%", so the two tags carry the same address.
    values["%CLIENT_IP%"] = recordText(record, CRVNWatchService::kGeoUserIpAddressKey);
    values["%CLIENT_XFF%"] = recordText(record, CRVNWatchService::kGeoUserXffKey);
    values["%CONNECTION_TYPE%"] = connectionType(record);
    values["%USER_AGENT%"] = recordText(record, CRVNWatchService::kGeoUserAgentKey);
    return values;
}

nlohmann::json CRVNSettingsFeedbackController::createTicketWithData(const nlohmann::json& data, const std::optional<nlohmann::json>& geoInfo)
{
    // Kept for the report in handleTicketReply, which runs after the form has been cleared and can
    // no longer supply it.
    m_typeOfFeedback = recordText(data, "typeOfFeedback");
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    return {
        { "ticket", CRVNSettingsTicketTemplate::fill(m_ticket.value_or(""), ticketValues(data, geoInfo)) },
        { "brand", configuration.brand() },
        { "device", configuration.device() },
    };
}

std::string CRVNSettingsFeedbackController::cleanTicketTagsInTicket(std::string_view ticket)
{
    return CRVNSettingsTicketTemplate::removeTags(ticket);
}

// The parameters must be complete by now; this method adds nothing to what createTicketWithData
// returned.
void CRVNSettingsFeedbackController::postTicket(const nlohmann::json& parameters)
{
    auto self = shared_from_this();
    CRVNSettingsSupportClient::postTicket(parameters,
        [self](CRVNSettingsSupportClient::Outcome outcome, const json& reply) { self->handleTicketReply(outcome, reply); });
}

void CRVNSettingsFeedbackController::handleTicketReply(CRVNSettingsSupportClient::Outcome outcome, const nlohmann::json& reply)
{
    // The client has sent the request's reports by now.
    hideLoadingView();
    switch (outcome) {
    case CRVNSettingsSupportClient::Outcome::Usable:
        // A usable reply is not yet a created ticket: that is decided by "_status" inside
        // "response". If either is missing the text does not equal kCreatedStatus and the refusal
        // message follows.
        if (recordText(QMParser::valueForKey(reply, "response"), "_status") == kCreatedStatus) {
            if (m_feedbackView) {
                m_feedbackView->clearForm();
                m_feedbackView->presentFeedback();
            }
            // Sent even when there is no form view, since it depends only on the created ticket.
            QMTelemetryTracker::sharedManager().trackAppEventWithCode(QMTAppEventCodeAppFeedbackSubmitted, { { "description", m_typeOfFeedback } });
            return;
        }
        handBackForm(kRefusedMessage);
        return;
    case CRVNSettingsSupportClient::Outcome::InvalidFormat:
    case CRVNSettingsSupportClient::Outcome::Failed:
        handBackForm(kTryAgainMessage);
        return;
    }
}

// Passes false for goBackOnCancel, so dismissing the alert keeps the viewer on the form to try
// again.
void CRVNSettingsFeedbackController::handBackForm(std::string_view message)
{
    showAlertWithTitle(std::string(kErrorTitle), std::string(message), false);
    if (m_feedbackView)
        m_feedbackView->reactivateForm();
}

void CRVNSettingsFeedbackController::showAlertWithTitle(const std::string& title, const std::string& message, bool goBackOnCancel)
{
    // Left empty unless the dismissal is to go back; an alert with an empty delegate does not
    // reach alertViewDidDismissWithButtonIndex.
    std::weak_ptr<ui::AlertViewDelegate> delegate;
    if (goBackOnCancel)
        delegate = std::static_pointer_cast<ui::AlertViewDelegate>(shared_from_this());
    ui::AlertView::create(title, message, delegate, std::string(kAlertButton))->show();
}

// The button index is ignored: the alerts made here have one button, and only those with
// goBackOnCancel name this controller as their delegate.
void CRVNSettingsFeedbackController::alertViewDidDismissWithButtonIndex(ui::AlertView&, long)
{
    if (auto delegate = m_delegate.lock())
        delegate->backButtonClicked();
}

// Entry point from the form's send button; the data holds the three values under the keys that
// ticketValues reads.
void CRVNSettingsFeedbackController::submitFormWithData(const nlohmann::json& data)
{
    createAndPostTicketWithData(data);
}

void CRVNSettingsFeedbackController::helpButtonClicked()
{
    if (auto delegate = m_delegate.lock())
        delegate->helpButtonClicked();
}

// The delegate is held weakly, so this and hideLoadingView do nothing once the screen is gone,
// which can happen while a request is still running.
void CRVNSettingsFeedbackController::showLoadingView()
{
    if (auto delegate = m_delegate.lock())
        delegate->showLoadingView();
}

void CRVNSettingsFeedbackController::hideLoadingView()
{
    if (auto delegate = m_delegate.lock())
        delegate->hideLoadingView();
}
