// The help screen's controller: builds the list of help topics into the screen's view, asks the
// support service for its document when loaded (and again on Retry), and opens a tapped topic's
// questions through its delegate. The topics are kept in document order, one record per row, so
// that two topics with the same title each open their own questions. A failed or unusable
// document shows the connection-failure alert: Cancel sends the delegate's backButtonClicked, Retry
// asks again. The request's completion and the alert's actions hold the controller weakly. Main
// thread only; made with std::make_shared.
#pragma once

#include "settings/CRVNSettingsListView.h"
#include "settings/CRVNSettingsSupportClient.h"

#include <memory>
#include <string>
#include <vector>

class CRVNSettingsHelpAndFaqControllerDelegate {
public:
    virtual ~CRVNSettingsHelpAndFaqControllerDelegate() = default;
    // The questions of one topic and its title in upper case.
    virtual void openFAQListWithData(const std::vector<nlohmann::json>& questions, const std::string& title) = 0;
    virtual void backButtonClicked() = 0;
};

class CRVNSettingsHelpAndFaqController : public CRVNSettingsListViewDelegate, public std::enable_shared_from_this<CRVNSettingsHelpAndFaqController> {
public:
    std::shared_ptr<CRVNSettingsHelpAndFaqControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsHelpAndFaqControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }
    const std::shared_ptr<CRVNSettingsListView>& settingsListView() const { return m_settingsListView; }
    // The topics shown, one per row.
    const std::vector<CRVNSettingsSupportClient::HelpTopic>& topics() const { return m_topics; }

    // Adds the list without the TV-provider row to the content view, then fetches the topics.
    void loadContent();
    void setupConstraints();
    void fetchFAQs();
    void showAlert();
    // Fills the list from a help document.
    void readHelpDocument(const nlohmann::json& document);

    void didListItemClicked(int row) override;

private:
    std::weak_ptr<CRVNSettingsHelpAndFaqControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<CRVNSettingsListView> m_settingsListView;
    std::vector<CRVNSettingsSupportClient::HelpTopic> m_topics;
};
