/*
 * Decides from a few persisted values whether the prompt is due, and updates them as the viewer
 * answers or finishes a video. The finished-video flag arms the prompt: the first construction
 * sets it, a refusal clears it, and a finished video sets it again once the waiting time is over.
 * Acceptance is a separate flag that overrides it. The alert's buttons lead back into the shared
 * instance, which stores the answer and reports it to analytics.
 */
#include "app/QMPushNotificationsRequestManager.h"

#include "config/CRVNConfiguration.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "tracking/QMAnalyticsTracker.h"

QMPushNotificationsRequestManager& QMPushNotificationsRequestManager::sharedManager()
{
    static QMPushNotificationsRequestManager manager;
    return manager;
}

QMPushNotificationsRequestManager::QMPushNotificationsRequestManager()
    : m_userDefaults(fnd::UserDefaults::suiteNamed(CRVNConfiguration::sharedConfiguration().qmPushNotificationsData()))
{
    // The marker is stored together with the due flag, so later launches skip this block and a
    // refusal is not undone by a restart.
    if (!m_userDefaults->boolForKey(kFirstTimePrompt)) {
        m_userDefaults->setBool(true, kFirstTimePrompt);
        m_userDefaults->setBool(true, kHasFinishedVideoKey);
    }
}

bool QMPushNotificationsRequestManager::shouldShowPushNotificationsRequest() const
{
    // Checked first because accepting does not clear the finished-video flag, which may still be
    // true.
    if (m_userDefaults->boolForKey(kHasAllowedNotificationsKey))
        return false;
    return m_userDefaults->boolForKey(kHasFinishedVideoKey);
}

bool QMPushNotificationsRequestManager::shouldRequestNotificationsPermissions() const
{
    return m_userDefaults->boolForKey(kHasAllowedNotificationsKey);
}

bool QMPushNotificationsRequestManager::hasShownPromptBefore() const
{
    return m_userDefaults->boolForKey(kHasAllowedNotificationsKey) || m_userDefaults->dateForKey(kLastRequestDateKey).has_value();
}

std::shared_ptr<ui::AlertController> QMPushNotificationsRequestManager::pushNotificationsRequestController() const
{
    auto alert = ui::AlertController::alertControllerWithTitle("Want notifications about your favorite Quillmere shows?",
        "We'll let you know about new shows and other big news.", ui::AlertControllerStyle::Alert);
    // Neither handler captures anything, so the alert does not depend on the lifetime of the
    // manager that built it.
    alert->addAction(ui::AlertAction::actionWithTitle("Not now", ui::AlertActionStyle::Cancel,
        [](ui::AlertAction&) { sharedManager().userRejectedNotificationAlert(); }));
    alert->addAction(ui::AlertAction::actionWithTitle("Yes", ui::AlertActionStyle::Default,
        [](ui::AlertAction&) { sharedManager().userRequestedNotificationAlert(); }));
    return alert;
}

void QMPushNotificationsRequestManager::userRequestedNotificationAlert()
{
    // The answer is stored before registration starts, so it does not depend on how registration
    // goes.
    m_userDefaults->setBool(true, kHasAllowedNotificationsKey);
    writeToDisk();
    registerForPushNotifications();
    QMAnalyticsTracker::setUserAcceptedSeeingPrompt(true);
}

void QMPushNotificationsRequestManager::userRejectedNotificationAlert()
{
    // Clearing the flag is what silences the prompt; the date only decides when a finished video
    // may set the flag again.
    m_userDefaults->setDate(fnd::Date::now(), kLastRequestDateKey);
    m_userDefaults->setBool(false, kHasFinishedVideoKey);
    writeToDisk();
    QMAnalyticsTracker::setUserAcceptedSeeingPrompt(false);
}

void QMPushNotificationsRequestManager::finishedWatchingAnEpisodeOrMovie()
{
    // With no refusal on record the flag is set straight away. A refusal 6 whole days old returns
    // early, while one 7 days old goes on, since 7 < 7 is false. After an acceptance the flag may
    // still be set here, but it no longer has an effect.
    const auto lastRequest = m_userDefaults->dateForKey(kLastRequestDateKey);
    if (lastRequest) {
        // Whole days from the refusal to now; a refusal dated in the future (a clock put back) counts
        // negative days, so it waits until that date lies 7 days behind.
        if (fnd::Calendar().daysFromDateToDate(*lastRequest, fnd::Date::now()) < kDaysBetweenRequests)
            return;
    }
    m_userDefaults->setBool(true, kHasFinishedVideoKey);
    writeToDisk();
}

void QMPushNotificationsRequestManager::registerForPushNotifications()
{
    auto delegate = ui::Application::sharedApplication().delegate();
    // The cast also gives null for a null delegate, which then takes the logging branch.
    if (auto* registering = dynamic_cast<QMPushNotificationsRegistering*>(delegate.get()))
        registering->registerForPushNotifications();
    else
        fnd::logMessage("Push notifications: the application delegate does not register for them");
}

void QMPushNotificationsRequestManager::writeToDisk()
{
    // A failed write stays pending; the suite tries again with its next change and at exit.
    if (!m_userDefaults->synchronize())
        fnd::logMessage("Push notifications: the answer could not be written to disk yet");
}
