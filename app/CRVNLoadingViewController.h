// The launch screen: the window's root at start-up and after a screen reset. It shows the splash,
// waits for a reachable network, runs the start-up load (10 s time-out), prefetches the featured
// items' feature images that the image cache lacks, then presents the home screen modally without
// animation: 10 s after the feed arrived when a download started, 3 s when none did, at once when
// the cache reports no download left (each download stored, refused or failed). It stays below the home screen for the life of the process
// and, after the hand-over, reports the first loss of connection once with a plain alert.
//
// A failed load clears its loading state and cancels its time-out, so Retry loads again at once. A
// load that timed out may still be running when Retry starts the next one: the earlier load is then
// superseded, and its late failure leaves the current load's state and time-out alone (its late
// success still hands over: the feed it stored is the one the current load would bring). The
// hand-over runs at most once however many loads overlap. Main thread only.
#pragma once

#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNHomeViewController.h"
#include "util/CRVNReachabilityManager.h"

#include <cstdint>
#include <memory>
#include <string_view>

class CRVNLoadingSplashView;
class QMFeed;
namespace fnd {
struct Error;
class Timer;
}
namespace ui {
class AlertView;
}

inline constexpr std::string_view kLoadingControllerReachabilityKey = "LoadingControllerReachabilityKey";

class CRVNLoadingViewController : public CRVNAnimatableViewController {
public:
    static constexpr double kLoadDataTimeOut = 10.0;
    static constexpr double kHandOverAfterDownloads = 10.0;
    static constexpr double kHandOverWithoutDownloads = 3.0;
    static constexpr const char* kNoConnectionTitle = "Unable to connect";
    static constexpr const char* kNoConnectionMessage = "Please check your connection and restart the application.";

    ~CRVNLoadingViewController() override;

    std::string className() const override { return "CRVNLoadingViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Under the home screen the splash's pictures are let go; they come back before it shows again.
    void viewDidDisappear(bool animated) override;

    // The deep-link presentation kept while the launch screen is visible; a later one replaces it.
    const CRVNHomeViewController::PresentationBlock& homePresentationOnCompleteBlock() const { return m_homePresentationOnCompleteBlock; }
    void setHomePresentationOnCompleteBlock(CRVNHomeViewController::PresentationBlock block) { m_homePresentationOnCompleteBlock = std::move(block); }

    const std::shared_ptr<CRVNLoadingSplashView>& loadingSplashView() const { return m_loadingSplashView; }
    const std::shared_ptr<CRVNHomeViewController>& homeViewController() const { return m_homeViewController; }
    const std::shared_ptr<ui::AlertView>& noConnectionAlertView() const { return m_noConnectionAlertView; }
    bool isLoading() const { return m_loading; }

    // The status handler registered under kLoadingControllerReachabilityKey.
    void statusDidChange(CRVNReachabilityStatus status);
    // The start-up load's two outcomes: its featured feed, or its rejection. A rejection that
    // arrives once a feed is in hand changes nothing.
    void onFeedDataAvailable(const std::shared_ptr<QMFeed>& feed);
    void onLoadFailure(const fnd::Error& error);

private:
    void startMonitoring();
    void registerStatusHandler();
    void loadData();
    void didDownloadImage();
    void onDataAvailable();
    void onDataLoadTimeOut();
    void showNoConnectionAlertView();
    void dismissNoConnectionAlertView();
    void showConnectionAlert();

    std::shared_ptr<CRVNLoadingSplashView> m_loadingSplashView;
    std::shared_ptr<fnd::Timer> m_loadDataTimeOut;
    std::shared_ptr<fnd::Timer> m_timer;
    std::shared_ptr<CRVNHomeViewController> m_homeViewController;
    std::shared_ptr<ui::AlertView> m_noConnectionAlertView;
    bool m_loading = false;
    // Counts the loads started; a load's outcome knows its number, so a superseded one is told apart.
    uint64_t m_loadNumber = 0;
    CRVNHomeViewController::PresentationBlock m_homePresentationOnCompleteBlock;
    fnd::NotificationToken m_downloadObserver;
    fnd::NotificationToken m_unstoredDownloadObserver;
};

// Hands the screen reset its makers of the launch screen and the splash view.
void installLaunchScreenMakers();
