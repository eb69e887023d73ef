// The schedule screen's container: a navigation controller (light grey, RGB 235, 235, 235) whose
// only screen is the schedule view controller, placed under the title bar. The home screen presents
// it full screen on phones; the tablet side menu shows it in its left panel and is its
// scheduleDelegate, which closes the panel and opens shows and the live stream. Without a
// scheduleDelegate answering the close, the container dismisses itself; show and live requests are
// then dropped. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "platform/ui/NavigationController.h"
#include "player_screens/CRVNScheduleViewController.h"

#include <memory>

// Every operation is optional: the container sends one only when the delegate answers it.
class CRVNScheduleNavigationControllerDelegate {
public:
    enum class Operation {
        didClickNavigationCloseButton,
        didSelectShowWithContent,
        didSelectLiveTV,
    };

    virtual ~CRVNScheduleNavigationControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void didClickNavigationCloseButton() {}
    virtual void didSelectShowWithContent(const std::shared_ptr<QMContent>& /*content*/) {}
    virtual void didSelectLiveTV() {}
};

class CRVNScheduleNavigationController : public ui::NavigationController, public CRVNScheduleViewControllerDelegate {
public:
    static constexpr int kBackgroundWhite = 235;

    std::string className() const override { return "CRVNScheduleNavigationController"; }

    std::shared_ptr<CRVNScheduleNavigationControllerDelegate> scheduleDelegate() const { return m_scheduleDelegate.lock(); }
    // Held weakly.
    void setScheduleDelegate(std::weak_ptr<CRVNScheduleNavigationControllerDelegate> delegate) { m_scheduleDelegate = std::move(delegate); }
    // The schedule screen (none before the view loaded).
    std::shared_ptr<CRVNScheduleViewController> scheduleViewController() const;

    void viewDidLoad() override;
    // The schedule screen starts under the title bar.
    void viewDidLayoutSubviews() override;

    // From the schedule screen.
    using CRVNScheduleViewControllerDelegate::answers;
    void didBackButtonClicked() override;
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override;
    void didSelectLiveTV() override;

private:
    std::weak_ptr<CRVNScheduleNavigationControllerDelegate> m_scheduleDelegate;
};
