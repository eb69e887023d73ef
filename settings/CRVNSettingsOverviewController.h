// The settings overview's content: the list of the eight settings items (and, signed in, the
// TV-provider row), filling the overview's view. A tapped row is acted on by its title, not its
// place: each title stands for one delegate operation, and a title that is none of them does
// nothing. Made with std::make_shared (the list holds it weakly); main thread only.
#pragma once

#include "settings/CRVNSettingsListView.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Every operation is required; the controller still sends one only when the delegate answers it.
class CRVNSettingsOverviewControllerDelegate {
public:
    enum class Operation {
        preferencesButtonClicked,
        helpAndFaqsButtonClicked,
        feedbackButtonClicked,
        appInfoButtonClicked,
        privacyPolicyButtonClicked,
        termsOfUseButtonClicked,
        nielsenOptOutButtonClicked,
        adChoicesClicked,
        tvProviderClicked,
    };

    virtual ~CRVNSettingsOverviewControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }
    virtual void preferencesButtonClicked() = 0;
    virtual void helpAndFaqsButtonClicked() = 0;
    virtual void feedbackButtonClicked() = 0;
    virtual void appInfoButtonClicked() = 0;
    virtual void privacyPolicyButtonClicked() = 0;
    virtual void termsOfUseButtonClicked() = 0;
    virtual void nielsenOptOutButtonClicked() = 0;
    virtual void adChoicesClicked() = 0;
    virtual void tvProviderClicked() = 0;
};

class CRVNSettingsOverviewController : public CRVNSettingsListViewDelegate,
                                       public std::enable_shared_from_this<CRVNSettingsOverviewController> {
public:
    using Operation = CRVNSettingsOverviewControllerDelegate::Operation;
    struct Item {
        std::string_view title;
        Operation operation;
    };
    // The rows of section 1, in order.
    static constexpr std::array<Item, 8> kItems { {
        { "Preferences", Operation::preferencesButtonClicked },
        { "Help", Operation::helpAndFaqsButtonClicked },
        { "Feedback", Operation::feedbackButtonClicked },
        { "App Info", Operation::appInfoButtonClicked },
        { "Privacy Policy", Operation::privacyPolicyButtonClicked },
        { "Terms of Use", Operation::termsOfUseButtonClicked },
        { kSettingsAdChoicesTitle, Operation::adChoicesClicked },
        { "About Nielsen Measurements", Operation::nielsenOptOutButtonClicked },
    } };

    const std::shared_ptr<CRVNSettingsListView>& settingsListView() const { return m_settingsListView; }
    const std::vector<std::string>& data() const { return m_data; }
    void setData(std::vector<std::string> data) { m_data = std::move(data); }
    std::shared_ptr<CRVNSettingsOverviewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNSettingsOverviewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }

    // The eight titles, then the list (TV-provider row allowed) in the content view.
    void loadContent();
    // The list fills the content view.
    void setupConstraints();

    void didListItemClicked(int row) override;
    void didTVProviderItemClicked() override;

private:
    void send(Operation operation);

    std::shared_ptr<CRVNSettingsListView> m_settingsListView;
    std::vector<std::string> m_data;
    std::weak_ptr<CRVNSettingsOverviewControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
};
