// The feedback screen's controller: builds the form into the screen's view and fetches the support
// document when it loads (and again on Retry). A feedback document fills the form's issue types and
// keeps the ticket template; a failed or unusable one shows the connection-failure alert, whose
// Cancel sends the delegate's backButtonClicked. The form's values start the ticket
// (createAndPostTicketWithData). Help, back and the loading overlay go to the delegate (the
// screen). The request's completion and the alert's actions hold the controller weakly. Main thread
// only; made with std::make_shared.
#pragma once

#include "settings/CRVNSettingsFeedbackView.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class CRVNSettingsFeedbackControllerDelegate {
public:
    virtual ~CRVNSettingsFeedbackControllerDelegate() = default;
    virtual void helpButtonClicked() = 0;
    virtual void backButtonClicked() = 0;
    virtual void showLoadingView() = 0;
    virtual void hideLoadingView() = 0;
};

class CRVNSettingsFeedbackController : public CRVNSettingsFeedbackViewDelegate,
                                       public std::enable_shared_from_this<CRVNSettingsFeedbackController> {
public:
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
    // Starts the support ticket with the form's values. The ticket post is not built yet: the form
    // is handed back as after a refused ticket (the button follows the fields again).
    void createAndPostTicketWithData(const nlohmann::json& data);

    void submitFormWithData(const nlohmann::json& data) override;
    void helpButtonClicked() override;
    void showLoadingView();
    void hideLoadingView();

private:
    std::weak_ptr<CRVNSettingsFeedbackControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<CRVNSettingsFeedbackView> m_feedbackView;
    std::optional<std::string> m_ticket;
    std::string m_typeOfFeedback;
};
