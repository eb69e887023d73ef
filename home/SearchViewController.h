// The search screen as far as the home screen needs it: presented by the home view controller,
// which is its delegate (held strongly) and opens the content chosen here, with a back button
// ("search-back" for scripts) that dismisses it, animated, without calling the delegate. The
// status bar is hidden.
#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string_view>

namespace ui {
class Button;
}
class QMContent;

class SearchViewControllerDelegate {
public:
    virtual ~SearchViewControllerDelegate() = default;
    virtual void searchViewSelectedContent(const std::shared_ptr<QMContent>& content) = 0;
};

class SearchViewController : public ui::ViewController {
public:
    static constexpr std::string_view kBackButtonIdentifier = "search-back";

    std::string className() const override { return "SearchViewController"; }

    const std::shared_ptr<SearchViewControllerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<SearchViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }

    void viewDidLoad() override;
    bool prefersStatusBarHidden() const override { return true; }

    void backButtonClicked();

private:
    std::shared_ptr<SearchViewControllerDelegate> m_delegate;
    std::shared_ptr<ui::Button> m_backButton;
};
