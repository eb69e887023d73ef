// The resume-watching screen: the on-demand videos the viewer started and did not finish, in the
// resume store's order (newest first), to continue at the stored position or to remove.
//
// Layout (the view's bounds W x H: the whole phone screen, or the tablet's 600 x 600 panel; built in
// code), on RGB(23, 23, 23):
//   close button    (10, 10, 44, 44)           "resume-close"
//   title label     (64, 10, W - 128, 44)      "RESUME WATCHING", "AvenirLTPro-Black" 18, centred
//   edit button     (W - 80, 10, 70, 44)       "resume-edit": "EDIT", "DONE" in edit mode;
//                                              "AvenirLTPro-Book" 15, RGB(9, 183, 194)
//   table           (0, 64, W, H - 64)         rows of 98 points ("resume-list")
//
// The list is the store's, read when the screen is made and again only when an on-demand player
// this screen presented closes; the screen never builds it. Removing the last row, or a re-read
// that finds nothing, closes the screen, and once it is gone "reloadMenu" tells the menu to
// rebuild. A row continues its video in the on-demand player (full screen on phones, the custom
// style on tablets). Page view, page exit and clicks go to telemetry as page "resumeWatching".
// The status bar is hidden; the screen turns with the device only on tablets. Main thread only.
#pragma once

#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "home/ResumeWatchingDelegate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "player_screens/CRVNPlayerViewControllerDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Button;
class Label;
}

class QMContent;

class ResumeWatchingViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public ResumeWatchingDelegate,
                                     public CRVNPlayerViewControllerDelegate {
public:
    using ResumeData = CRVNVideoOnDemandResumeDataManager::ResumeData;

    static constexpr std::string_view kCloseButtonIdentifier = "resume-close";
    static constexpr std::string_view kEditButtonIdentifier = "resume-edit";
    static constexpr std::string_view kTableIdentifier = "resume-list";
    static constexpr std::string_view kTitle = "Resume Watching";
    static constexpr std::string_view kEditTitle = "EDIT";
    static constexpr std::string_view kDoneTitle = "DONE";
    // The page of the telemetry events and web analytics.
    static constexpr std::string_view kPageName = "resumeWatching";
    static constexpr double kHeaderHeight = 64;

    // The records in the store's order; not in edit mode.
    static std::shared_ptr<ResumeWatchingViewController> initWithArray(std::vector<ResumeData> records);

    std::string className() const override { return "ResumeWatchingViewController"; }

    const std::vector<ResumeData>& resumeDataArray() const { return m_resumeDataArray; }
    bool editable() const { return m_editable; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<ui::Button>& editButton() const { return m_editButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::TableView>& resumeWatchingTableView() const { return m_resumeWatchingTableView; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Full screen, the screen follows the interface's size also while a player over it turned it.
    void viewWillTransitionToSize(gfx::Size size, ui::ViewControllerTransitionCoordinator& coordinator) override;
    bool prefersStatusBarHidden() const override { return true; }
    bool shouldAutorotate() const override;

    void tapCloseButton();
    void tapEditButton();

    // The store rebuilds its list and the screen shows it; an empty one closes the screen.
    void updateResumeWatchingContent();
    // The video id to play for a record's content, making the content current where it has a
    // page: a movie's own id (the movie becomes current), an episode's video id (its show becomes
    // current), a clip's id (nothing changes); nothing for any other kind or without an id.
    std::optional<std::string> getVideoIdFromContent(const std::shared_ptr<QMContent>& content);

    // Table.
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    // Rows.
    void removeCell(ResumeWatchingContentTableViewCell& cell) override;
    void panStarted() override;
    void panEnded() override;

    // The on-demand player this screen opened closed: the list is read again.
    bool answers(CRVNPlayerViewControllerDelegate::Operation operation) const override
    {
        return operation == CRVNPlayerViewControllerDelegate::Operation::didSelectBackFromVODPlayer;
    }
    using ResumeWatchingDelegate::answers;
    void didSelectBackFromVODPlayer() override;

private:
    std::shared_ptr<ResumeWatchingViewController> self();
    void dismissAndReloadMenu();
    void trackPageEvent(int64_t code, nlohmann::json dictionary) const;
    nlohmann::json rowClick(const ResumeData& record, int row) const;

    std::vector<ResumeData> m_resumeDataArray;
    bool m_editable = false;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::Button> m_editButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::TableView> m_resumeWatchingTableView;
};
