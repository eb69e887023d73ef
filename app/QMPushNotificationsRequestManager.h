// The application's own push-notification prompt, asked before the system's: decides when it is
// due, builds it, and keeps the viewer's answer in the user-defaults suite named by the
// configuration ("qmpushnotificationsdata"). On a new installation the prompt is due at once; after
// "Not now" it is due again once an episode or movie ends seven whole days or more after the
// refusal; after "Yes" it is never due again, and every launch registers for push notifications.
//
// The system's own answer to the authorisation request changes nothing here. Main thread only;
// every change is written to disk before the call returns.
#pragma once

#include "platform/foundation/UserDefaults.h"

#include <memory>
#include <string_view>

namespace ui {
class AlertController;
}

// What the application delegate offers the prompt: registration with the system for alerts,
// sounds, badges and remote notifications.
class QMPushNotificationsRegistering {
public:
    virtual ~QMPushNotificationsRegistering() = default;
    virtual void registerForPushNotifications() = 0;
};

class QMPushNotificationsRequestManager {
public:
    // Keys of the suite.
    static constexpr std::string_view kFirstTimePrompt = "kFirstTimePrompt";
    static constexpr std::string_view kHasFinishedVideoKey = "kHasFinishedVideoKey";
    static constexpr std::string_view kHasAllowedNotificationsKey = "kHasAllowedNotificationsKey";
    static constexpr std::string_view kLastRequestDateKey = "kLastRequestDateKey";
    // Whole days after a refusal before a finished video makes the prompt due again.
    static constexpr long kDaysBetweenRequests = 7;

    // The instance the application uses, made on first use and kept for the process.
    static QMPushNotificationsRequestManager& sharedManager();

    // Opens the suite; on its first opening on a device marks the prompt due.
    QMPushNotificationsRequestManager();
    QMPushNotificationsRequestManager(const QMPushNotificationsRequestManager&) = delete;
    QMPushNotificationsRequestManager& operator=(const QMPushNotificationsRequestManager&) = delete;

    const std::shared_ptr<fnd::UserDefaults>& userDefaults() const { return m_userDefaults; }

    // Due: not accepted, and a finished video (or the first run) asks for it.
    bool shouldShowPushNotificationsRequest() const;
    // The viewer accepted the prompt once.
    bool shouldRequestNotificationsPermissions() const;
    // Accepted, or refused at least once.
    bool hasShownPromptBefore() const;
    // A new alert: "Not now" refuses and "Yes" accepts, each through the shared manager.
    std::shared_ptr<ui::AlertController> pushNotificationsRequestController() const;

    void userRequestedNotificationAlert();
    void userRejectedNotificationAlert();
    // An episode or movie (not a short-form video) reached its end.
    void finishedWatchingAnEpisodeOrMovie();

    // Has the application delegate register for push notifications; a delegate that cannot is
    // logged and nothing else happens.
    static void registerForPushNotifications();

private:
    void writeToDisk();

    std::shared_ptr<fnd::UserDefaults> m_userDefaults;
};
