#include "settings/CRVNSettingsFeedbackController.h"

#include "settings/CRVNSettingsDocumentFetch.h"
#include "settings/CRVNSettingsLayout.h"
#include "settings/CRVNSettingsSupportClient.h"

void CRVNSettingsFeedbackController::loadContent()
{
    m_feedbackView = CRVNSettingsFeedbackView::create();
    m_feedbackView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_feedbackView->setDelegate(std::static_pointer_cast<CRVNSettingsFeedbackViewDelegate>(shared_from_this()));
    if (m_contentView)
        m_contentView->addSubview(m_feedbackView);
    m_feedbackView->loadContent();
    m_feedbackView->setupConstraints();
    requestSupportDevice();
}

void CRVNSettingsFeedbackController::setupConstraints()
{
    if (m_contentView && m_feedbackView)
        crvn_settings::fillContainer(m_feedbackView, m_contentView);
}

void CRVNSettingsFeedbackController::requestSupportDevice()
{
    crvn_settings::fetchSupportDocument(shared_from_this(), CRVNSettingsSupportClient::Request::FeedbackDocument, &CRVNSettingsFeedbackController::readFeedbackDocument,
        &CRVNSettingsFeedbackController::showFetchDataAlert);
}

void CRVNSettingsFeedbackController::showFetchDataAlert()
{
    crvn_settings::showSupportDocumentAlert(shared_from_this(), &CRVNSettingsFeedbackController::requestSupportDevice);
}

void CRVNSettingsFeedbackController::readFeedbackDocument(const nlohmann::json& document)
{
    const nlohmann::json feedback = document.is_object() ? document.value("feedback", nlohmann::json::object()) : nlohmann::json::object();
    if (!feedback.is_object())
        return;
    if (m_feedbackView)
        m_feedbackView->setFormData(feedback.value("form", nlohmann::json()));
    m_ticket = CRVNSettingsSupportClient::text(feedback.value("ticket", nlohmann::json()));
}

void CRVNSettingsFeedbackController::createAndPostTicketWithData(const nlohmann::json& data)
{
    m_typeOfFeedback = data.is_object() ? CRVNSettingsSupportClient::text(data.value("typeOfFeedback", nlohmann::json())) : std::string();
    if (m_feedbackView)
        m_feedbackView->reactivateForm();
}

void CRVNSettingsFeedbackController::submitFormWithData(const nlohmann::json& data)
{
    createAndPostTicketWithData(data);
}

void CRVNSettingsFeedbackController::helpButtonClicked()
{
    if (auto delegate = m_delegate.lock())
        delegate->helpButtonClicked();
}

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
