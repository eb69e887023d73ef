/*
 * Drives the launch from the first reachability report to the presentation of the home screen. A
 * usable status starts a load, its feed starts the prefetch and a hand-over timer, and that timer
 * or the end of the last download presents home. The state lies in three members: m_loading makes
 * status reports ignored, a set m_timer means a feed has arrived, and a set m_homeViewController
 * means the hand-over is done. Callbacks hold the screen weakly, so a late one does nothing once
 * the screen is gone.
 */
#include "app/CRVNLoadingViewController.h"

#include "app/CRVNAppRefreshHandler.h"
#include "app/CRVNLoadingSplashView.h"
#include "app/CRVNScreenStack.h"
#include "content/QMDataMediator.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/LayoutConstraint.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNDownloadManager.h"

namespace {

// Needs a screen already owned by a shared_ptr, so it can't serve in a constructor or the
// destructor. The cast brings the base class's pointer back to this class.
std::weak_ptr<CRVNLoadingViewController> weakScreen(CRVNLoadingViewController& screen)
{
    return std::static_pointer_cast<CRVNLoadingViewController>(screen.shared_from_this());
}

// Takes the member by reference and empties it, so a later test of the pointer reads as no timer.
// A null timer is accepted.
void invalidate(std::shared_ptr<fnd::Timer>& timer)
{
    if (timer)
        timer->invalidate();
    timer.reset();
}

} // namespace

CRVNLoadingViewController::~CRVNLoadingViewController()
{
    invalidate(m_loadDataTimeOut);
    invalidate(m_timer);
}

void CRVNLoadingViewController::viewDidLoad()
{
    auto weak = weakScreen(*this);
    // Both observers lead to the same method, which asks what is still downloading instead of
    // counting arrivals, so the kind of outcome makes no difference there.
    m_downloadObserver = fnd::NotificationCenter::defaultCenter().addObserverForName(kDownloadManagerDownloadedItemNotification,
        &CRVNDownloadManager::sharedDownloadManager(), [weak](const fnd::Notification&) {
            if (auto screen = weak.lock())
                screen->didDownloadImage();
        });
    // A picture refused or failed is an answer as much as one stored: waiting longer brings nothing.
    m_unstoredDownloadObserver = fnd::NotificationCenter::defaultCenter().addObserverForName(kDownloadManagerDidNotStoreItemNotification,
        &CRVNDownloadManager::sharedDownloadManager(), [weak](const fnd::Notification&) {
            if (auto screen = weak.lock())
                screen->didDownloadImage();
        });

    m_loadingSplashView = CRVNLoadingSplashView::create();
    m_loadingSplashView->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto root = view();
    root->addSubview(m_loadingSplashView);
    ui::LayoutConstraint::ViewMap views { { "loadingSplashView", m_loadingSplashView } };
    root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[loadingSplashView]|", 0, {}, views));
    root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[loadingSplashView]|", 0, {}, views));

    // Comes last because a status can start the load, and the load's outcome relies on the
    // observers and on the view being in place.
    startMonitoring();
}

void CRVNLoadingViewController::viewWillAppear(bool animated)
{
    CRVNAnimatableViewController::viewWillAppear(animated);
    if (m_loadingSplashView)
        m_loadingSplashView->restorePictures();
}

void CRVNLoadingViewController::viewDidDisappear(bool animated)
{
    // Done after the disappearance, not before it, since the splash is still on screen until the
    // home screen has covered it.
    CRVNAnimatableViewController::viewDidDisappear(animated);
    if (m_loadingSplashView)
        m_loadingSplashView->releasePictures();
}

void CRVNLoadingViewController::viewDidAppear(bool animated)
{
    CRVNAnimatableViewController::viewDidAppear(animated);
    QMDataMediator::sharedMediator().setSplashAppearTime(fnd::Date::now().timeIntervalSinceReferenceDate());
}

void CRVNLoadingViewController::startMonitoring()
{
    CRVNReachabilityManager::sharedManager().restartMonitoring();
    registerStatusHandler();
}

// showNoConnectionAlertView removes the block by this same key, so the two must stay in step.
void CRVNLoadingViewController::registerStatusHandler()
{
    auto weak = weakScreen(*this);
    CRVNReachabilityManager::sharedManager().addReachabilityStatusChangeBlock(
        [weak](CRVNReachabilityStatus status) {
            if (auto screen = weak.lock())
                screen->statusDidChange(status);
        },
        kLoadingControllerReachabilityKey);
}

void CRVNLoadingViewController::statusDidChange(CRVNReachabilityStatus status)
{
    // A loss of connection during a load is not reported from here; the load's own failure or
    // time-out brings the alert.
    if (m_loading)
        return;
    const int value = static_cast<int>(status);
    // Values 1 and 2 count as a connection; every other value goes to the alert. Once home exists,
    // a returning connection only takes the alert away and starts no load.
    if (value == 1 || value == 2) {
        dismissNoConnectionAlertView();
        if (!m_homeViewController)
            loadData();
    } else {
        showNoConnectionAlertView();
    }
}

void CRVNLoadingViewController::loadData()
{
    m_loading = true;
    invalidate(m_loadDataTimeOut);
    auto weak = weakScreen(*this);
    m_loadDataTimeOut = fnd::Timer::scheduledTimerWithTimeInterval(kLoadDataTimeOut, false, [weak](fnd::Timer&) {
        if (auto screen = weak.lock())
            screen->onDataLoadTimeOut();
    });
    // The failure block keeps its own number. If load 1 times out and Retry starts load 2, a late
    // failure of load 1 compares 1 with 2 and is merely logged.
    const uint64_t load = ++m_loadNumber;
    QMDataMediator::sharedMediator()
        .requestData()
        .then([weak](const QMDataMediator::LaunchData&) {
            // Success carries no number check: whichever load succeeds, the feed is read from the
            // mediator, not from the block's argument.
            if (auto screen = weak.lock())
                screen->onFeedDataAvailable(QMDataMediator::sharedMediator().getFeaturedShows());
        })
        .catchError([weak, load](const fnd::Error& error) {
            auto screen = weak.lock();
            if (!screen)
                return;
            if (load != screen->m_loadNumber) {
                // A load that timed out and was followed by another: the current one decides.
                fnd::logMessage("Start-up load failed after a newer load started: " + error.localizedDescription());
                return;
            }
            screen->onLoadFailure(error);
        });
}

void CRVNLoadingViewController::onLoadFailure(const fnd::Error& error)
{
    if (m_homeViewController || m_timer)
        return; // a feed is in hand: the hand-over goes on
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchNonPlayerErrorEventWithTrackData(
        CRVNErrorTrackData::forScreenError(error, CRVNAppScreen::Loading));
    QMOmnitureTracker::trackOtherError();
    // A failed load is over: clear its state and its time-out so Retry can load again at once.
    m_loading = false;
    invalidate(m_loadDataTimeOut);
    showConnectionAlert();
}

// Both answers register the status handler again, because showNoConnectionAlertView removes it
// before coming here and no later status could start a load without it. The second answer also
// restarts the monitoring first.
void CRVNLoadingViewController::showConnectionAlert()
{
    auto weak = weakScreen(*this);
    CRVNAlertViewManager::sharedManager().displayErrorOnCancel(
        [weak] {
            if (auto screen = weak.lock())
                screen->registerStatusHandler();
        },
        [weak] {
            if (auto screen = weak.lock())
                screen->startMonitoring();
        });
}

void CRVNLoadingViewController::onFeedDataAvailable(const std::shared_ptr<QMFeed>& feed)
{
    // The time-out and any alert are cleared before the early return, so a second load's success
    // tidies up too even though its feed isn't used.
    invalidate(m_loadDataTimeOut);
    dismissNoConnectionAlertView();
    if (m_homeViewController || m_timer)
        return; // an overlapping load already led to the hand-over
    const auto size = view()->bounds().size;
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    bool downloadStarted = false;
    // A null feed is accepted: it starts no download and so takes the shorter wait.
    if (feed) {
        for (const auto& item : feed->feedItems()) {
            if (!item || !item->featureImage())
                continue;
            auto url = item->featureImage()->assetURLForContainerSize(size);
            // Pictures already in the cache are skipped. With five items and three cached, two
            // downloads start and the limit is 10 s; with all five cached it is 3 s.
            if (url && !cache.urlPath(url)) {
                cache.downloadURL(url);
                downloadStarted = true;
            }
        }
    }
    auto weak = weakScreen(*this);
    m_timer = fnd::Timer::scheduledTimerWithTimeInterval(downloadStarted ? kHandOverAfterDownloads : kHandOverWithoutDownloads,
        false, [weak](fnd::Timer&) {
            if (auto screen = weak.lock())
                screen->onDataAvailable();
        });
}

void CRVNLoadingViewController::didDownloadImage()
{
    // Does nothing before a feed has set the timer, after the timer has fired, or while downloads
    // remain. With two running, the first to end leaves one in the list; the one that empties it
    // hands over.
    if (!m_timer || !m_timer->isValid() || !CRVNDownloadManager::sharedDownloadManager().downloadTasks().empty())
        return;
    // Stopped but not reset: m_timer stays set to show that a feed has arrived.
    m_timer->invalidate();
    onDataAvailable();
}

// Reached from the timer or from the last download; the test of the home screen lets only the
// first arrival through.
void CRVNLoadingViewController::onDataAvailable()
{
    if (m_homeViewController)
        return;
    m_downloadObserver = fnd::NotificationToken();
    m_unstoredDownloadObserver = fnd::NotificationToken();
    m_homeViewController = std::make_shared<CRVNHomeViewController>();
    // Set before the presentation, so the home screen already has the block when it appears.
    m_homeViewController->setHomePresentationOnCompleteBlock(m_homePresentationOnCompleteBlock);
    // From here status reports are heard again, which lets a later loss of connection reach the
    // alert.
    m_loading = false;
    presentViewController(m_homeViewController, false);
}

// The request itself is not cancelled and the load number stays, so until another load starts,
// this one's late failure still counts as current.
void CRVNLoadingViewController::onDataLoadTimeOut()
{
    m_loading = false;
    showNoConnectionAlertView();
}

void CRVNLoadingViewController::showNoConnectionAlertView()
{
    // Removed first so that further status changes can't stack up alerts. While the launch screen
    // is visible, the answer to its alert registers the handler again; the plain alert does not.
    CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(kLoadingControllerReachabilityKey);
    auto window = applicationWindow();
    auto visible = window ? visibleViewController(*window) : nullptr;
    const ui::ViewController* shown = visible.get();
    if (shown && typeid(*shown) == typeid(CRVNLoadingViewController)) {
        showConnectionAlert();
        return;
    }
    // The pointer stays set until dismissNoConnectionAlertView clears it, which keeps a second
    // plain alert from being made meanwhile.
    if (m_noConnectionAlertView)
        return;
    m_noConnectionAlertView = ui::AlertView::create(kNoConnectionTitle, kNoConnectionMessage, {}, "OK", {});
    m_noConnectionAlertView->show();
}

void CRVNLoadingViewController::dismissNoConnectionAlertView()
{
    if (!m_noConnectionAlertView)
        return;
    m_noConnectionAlertView->dismissWithClickedButtonIndex(0, true);
    m_noConnectionAlertView.reset();
}

// Hands over makers instead of objects, so each call of one yields a new screen or splash with its
// own state.
void installLaunchScreenMakers()
{
    auto& handler = CRVNAppRefreshHandler::sharedHandler();
    handler.setLaunchScreenMaker([] { return std::make_shared<CRVNLoadingViewController>(); });
    handler.setSplashViewMaker([] { return CRVNLoadingSplashView::create(); });
}
