/*
 * Turns the fixed item table into the list's titles, and a tapped row back into a delegate call.
 * The list is built from m_data, so the index it reports finds the title there, and the title
 * finds its operation in kItems. loadContent has to run before setupConstraints, which places the
 * list made by it.
 */
#include "settings/CRVNSettingsOverviewController.h"

#include "settings/CRVNSettingsLayout.h"

void CRVNSettingsOverviewController::loadContent()
{
    m_data.clear();
    for (const auto& item : kItems)
        m_data.emplace_back(item.title);
    m_settingsListView = CRVNSettingsListView::create(m_data);
    m_settingsListView->setShouldShowTVProviderPage(true);
    m_settingsListView->setDelegate(std::static_pointer_cast<CRVNSettingsListViewDelegate>(shared_from_this()));
    m_settingsListView->loadContent();
    m_settingsListView->setupConstraints();
    if (m_contentView)
        m_contentView->addSubview(m_settingsListView);
}

void CRVNSettingsOverviewController::setupConstraints()
{
    crvn_settings::fillContainer(m_settingsListView, m_contentView);
}

void CRVNSettingsOverviewController::didListItemClicked(int row)
{
    if (row < 0 || row >= static_cast<int>(m_data.size()))
        return;
    // setData can replace the titles, so the row number alone does not tell the operation: "Help"
    // at row 0 still sends helpAndFaqsButtonClicked.
    for (const auto& item : kItems) {
        if (item.title == m_data[row]) {
            send(item.operation);
            return;
        }
    }
}

void CRVNSettingsOverviewController::didTVProviderItemClicked()
{
    send(Operation::tvProviderClicked);
}

void CRVNSettingsOverviewController::send(Operation operation)
{
    // The locked pointer is kept through the call, so the delegate cannot be destroyed while it
    // handles the operation.
    auto delegate = m_delegate.lock();
    if (!delegate || !delegate->answers(operation))
        return;
    switch (operation) {
    case Operation::preferencesButtonClicked:
        return delegate->preferencesButtonClicked();
    case Operation::helpAndFaqsButtonClicked:
        return delegate->helpAndFaqsButtonClicked();
    case Operation::feedbackButtonClicked:
        return delegate->feedbackButtonClicked();
    case Operation::appInfoButtonClicked:
        return delegate->appInfoButtonClicked();
    case Operation::privacyPolicyButtonClicked:
        return delegate->privacyPolicyButtonClicked();
    case Operation::termsOfUseButtonClicked:
        return delegate->termsOfUseButtonClicked();
    case Operation::nielsenOptOutButtonClicked:
        return delegate->nielsenOptOutButtonClicked();
    case Operation::adChoicesClicked:
        return delegate->adChoicesClicked();
    case Operation::tvProviderClicked:
        return delegate->tvProviderClicked();
    }
}
