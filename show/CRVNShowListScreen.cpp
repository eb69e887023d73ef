/*
 * Connects a list controller to the screen before starting it, since loadContent builds into the
 * content view and uses the status request set by then; afterwards m_presentedMovie decides
 * whether an appearance reloads the table.
 */
#include "show/CRVNShowListScreen.h"

#include "content/QMDataMediator.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"

void CRVNShowListScreen::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    auto list = makeListController(m_store ? *m_store : QMDataMediator::sharedMediator());
    list->setDelegate(std::dynamic_pointer_cast<CRVNShowListControllerDelegate>(shared_from_this()));
    list->setContentView(view());
    // An empty request is not passed on, so the controller keeps its own default.
    if (m_statusRequest)
        list->setStatusRequest(m_statusRequest);
    setController(list);
    m_presentedMovie = false;
    list->loadContent();
}

void CRVNShowListScreen::viewWillAppear(bool animated)
{
    CRVNAnimatableViewController::viewWillAppear(animated);
    auto list = listController();
    if (m_presentedMovie && list) {
        // Clearing the flag first limits the reload to one appearance for each time it was raised.
        m_presentedMovie = false;
        list->reloadTable();
    }
}

void CRVNShowListScreen::closeButtonPressed() { dismissViewControllerAnimated(true); }

void CRVNShowListScreen::presentPlayerWithVideoId(const std::string& videoId, bool changeAdShow)
{
    auto player = std::make_shared<CRVNVideoOnDemandPlayerViewController>(videoId);
    player->setShouldChangeFreeWheelCShow(changeAdShow);
    player->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    presentViewController(player, true);
}
