// The answers screen of one help topic: the topic's title (upper case) in the settings bar, as a
// label that shrinks its font to fit when the title is wider than half the screen, the back button
// ("settings-back") and an empty item of the back image's width on the right so that the title
// stays centred; below, every question of the topic with its answer. The screen reports nothing of
// its own. Main thread only; made with std::make_shared.
#pragma once

#include "platform/ui/ViewController.h"
#include "settings/CRVNSettingsFaqListView.h"

#include <memory>
#include <string>
#include <vector>

// Builds the answers list into the screen's view.
class CRVNSettingsFaqListController {
public:
    explicit CRVNSettingsFaqListController(std::vector<nlohmann::json> data) : m_data(std::move(data)) {}

    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }
    const std::shared_ptr<CRVNSettingsFaqListView>& faqListView() const { return m_faqListView; }

    void loadContent();
    void setupConstraints();

private:
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<CRVNSettingsFaqListView> m_faqListView;
    std::vector<nlohmann::json> m_data;
};

class CRVNSettingsFaqListViewController : public ui::ViewController {
public:
    static constexpr std::string_view kTitleLabelIdentifier = "faq-title";

    CRVNSettingsFaqListViewController(std::vector<nlohmann::json> data, std::string title);

    std::string className() const override { return "CRVNSettingsFaqListViewController"; }

    const std::string& navTitle() const { return m_navTitle; }
    const std::vector<nlohmann::json>& data() const { return m_data; }
    // The answers list (after the view loaded).
    std::shared_ptr<CRVNSettingsFaqListView> faqListView() const { return m_faqListView.lock(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void setupNavigationBar();
    void backButtonClicked();

private:
    std::string m_navTitle;
    std::vector<nlohmann::json> m_data;
    std::weak_ptr<CRVNSettingsFaqListView> m_faqListView;
    double m_titleDecidedForWidth = -1;
};
