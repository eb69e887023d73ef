/*
 * Turns the support document into a list of help topics and a tapped row back into its topic's
 * questions. loadContent builds an empty list and starts the fetch; readHelpDocument later fills
 * the list, while a failure goes to showAlert, whose retry runs fetchFAQs again. Rows and topics
 * share one index, which is what ties a tap to its record.
 */
#include "settings/CRVNSettingsHelpAndFaqController.h"

#include "settings/CRVNSettingsDocumentFetch.h"
#include "settings/CRVNSettingsLayout.h"
#include "home/CRVNHomeHeroInfoTitleView.h"

void CRVNSettingsHelpAndFaqController::loadContent()
{
    m_settingsListView = CRVNSettingsListView::create({});
    m_settingsListView->setShouldShowTVProviderPage(false);
    m_settingsListView->setDelegate(std::static_pointer_cast<CRVNSettingsListViewDelegate>(shared_from_this()));
    m_settingsListView->loadContent();
    m_settingsListView->setupConstraints();
    if (m_contentView)
        m_contentView->addSubview(m_settingsListView);
    fetchFAQs();
}

void CRVNSettingsHelpAndFaqController::setupConstraints()
{
    // Does nothing before loadContent, which makes the list and puts it in the content view.
    if (m_contentView && m_settingsListView)
        crvn_settings::fillContainer(m_settingsListView, m_contentView);
}

void CRVNSettingsHelpAndFaqController::fetchFAQs()
{
    crvn_settings::fetchSupportDocument(shared_from_this(), CRVNSettingsSupportClient::Request::HelpDocument, &CRVNSettingsHelpAndFaqController::readHelpDocument,
        &CRVNSettingsHelpAndFaqController::showAlert);
}

void CRVNSettingsHelpAndFaqController::showAlert()
{
    crvn_settings::showSupportDocumentAlert(shared_from_this(), &CRVNSettingsHelpAndFaqController::fetchFAQs);
}

void CRVNSettingsHelpAndFaqController::readHelpDocument(const nlohmann::json& document)
{
    // Topics and titles are replaced together and in the same order, so row 2 of the list stays
    // m_topics[2].
    m_topics = CRVNSettingsSupportClient::helpTopics(document);
    std::vector<std::string> titles;
    for (const auto& topic : m_topics)
        titles.push_back(topic.title);
    if (m_settingsListView)
        m_settingsListView->setData(std::move(titles));
}

void CRVNSettingsHelpAndFaqController::didListItemClicked(int row)
{
    // A row outside the current topics is ignored: with three topics, rows 0 to 2 open and row 3
    // or -1 does nothing.
    if (row < 0 || static_cast<size_t>(row) >= m_topics.size())
        return;
    const auto& topic = m_topics[static_cast<size_t>(row)];
    if (auto delegate = this->delegate())
        delegate->openFAQListWithData(topic.questions, CRVNHomeHeroInfoTitleView::uppercased(topic.title));
}
