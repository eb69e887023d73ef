// The app-information screen's content: the app-information view filling the screen's view; a tap
// on its site link is passed on to the delegate. Made with std::make_shared; main thread only.
#pragma once

#include "settings/CRVNSettingsAppInfoView.h"

#include <memory>

// The one operation is required; the controller still sends it only when the delegate answers it.
class CRVNSettingsAppInfoControllerDelegate {
public:
    virtual ~CRVNSettingsAppInfoControllerDelegate() = default;
    virtual bool answersUrlButtonClicked() const { return true; }
    virtual void urlButtonClicked() = 0;
};

class CRVNSettingsAppInfoController : public CRVNSettingsAppInfoViewDelegate,
                                      public std::enable_shared_from_this<CRVNSettingsAppInfoController> {
public:
    const std::shared_ptr<CRVNSettingsAppInfoView>& settingsAppInfoView() const { return m_settingsAppInfoView; }
    std::shared_ptr<CRVNSettingsAppInfoControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsAppInfoControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }

    void loadContent();
    void setupConstraints();
    void urlButtonClicked() override;

private:
    std::shared_ptr<CRVNSettingsAppInfoView> m_settingsAppInfoView;
    std::weak_ptr<CRVNSettingsAppInfoControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
};
