// What the two browse list screens (the movie list and the episode list) share: the screen hosts its
// list controller (made in viewDidLoad with the screen's view as its content view and the screen as
// its delegate), closes itself with the header's close button, presents the on-demand player for a
// tapped video, and reloads its table once when it appears again after a player it presented, so
// that resume bars and lock badges are drawn afresh. Main thread only.
#pragma once

#include "home/CRVNAnimatableViewController.h"
#include "show/CRVNShowListController.h"

#include <memory>
#include <string>

class QMDataMediator;

class CRVNShowListScreen : public CRVNAnimatableViewController, public CRVNShowListControllerDelegate {
public:
    std::shared_ptr<CRVNShowListController> listController() const { return std::dynamic_pointer_cast<CRVNShowListController>(controller()); }
    // A row was tapped since the screen last appeared.
    bool presentedMovie() const { return m_presentedMovie; }

    // The store the list reads its selection from and the sign-in status request (the shared ones
    // unless set before the view loads).
    void setContentStore(QMDataMediator& store) { m_store = &store; }
    void setStatusRequest(CRVNShowListController::StatusRequest request) { m_statusRequest = std::move(request); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // CRVNShowListControllerDelegate: the close button dismisses the screen.
    bool answers(CRVNShowListControllerDelegate::Operation) const override { return true; }
    void closeButtonPressed() override;

protected:
    // The screen's list controller, not yet loaded.
    virtual std::shared_ptr<CRVNShowListController> makeListController(QMDataMediator& store) = 0;
    void setPresentedMovie(bool presented) { m_presentedMovie = presented; }
    // A new on-demand player screen for the video, full screen, animated; `changeAdShow`: the player
    // asks for the video's ad show value before playing.
    void presentPlayerWithVideoId(const std::string& videoId, bool changeAdShow);

private:
    bool m_presentedMovie = false;
    QMDataMediator* m_store = nullptr;
    CRVNShowListController::StatusRequest m_statusRequest;
};
