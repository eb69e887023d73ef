// The resume-watching screen as far as the home screen needs it: made with the resume store's list,
// dark, with its list kept and a close button ("resume-close" for scripts) that dismisses it,
// animated. The status bar is hidden; it turns with the device only on tablets.
#pragma once

#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string_view>
#include <vector>

namespace ui {
class Button;
}

class ResumeWatchingViewController : public ui::ViewController {
public:
    using ResumeData = CRVNVideoOnDemandResumeDataManager::ResumeData;

    static constexpr std::string_view kCloseButtonIdentifier = "resume-close";

    // The records in the store's order; not editable.
    static std::shared_ptr<ResumeWatchingViewController> initWithArray(std::vector<ResumeData> records);

    std::string className() const override { return "ResumeWatchingViewController"; }

    const std::vector<ResumeData>& resumeDataArray() const { return m_resumeDataArray; }
    bool editable() const { return m_editable; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }

    void viewDidLoad() override;
    bool prefersStatusBarHidden() const override { return true; }
    bool shouldAutorotate() const override;

    void tapCloseButton();

private:
    std::vector<ResumeData> m_resumeDataArray;
    bool m_editable = false;
    std::shared_ptr<ui::Button> m_closeButton;
};
