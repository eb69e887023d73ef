// Builds the preferences view into the screen's view and makes it fill that view. Main thread only.
#pragma once

#include "settings/CRVNSettingsPreferencesView.h"

#include <memory>

class CRVNSettingsPreferencesController {
public:
    const std::shared_ptr<CRVNSettingsPreferencesView>& preferencesView() const { return m_preferencesView; }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }

    void loadContent();
    void setupConstraints();

private:
    std::shared_ptr<CRVNSettingsPreferencesView> m_preferencesView;
    std::shared_ptr<ui::View> m_contentView;
};
