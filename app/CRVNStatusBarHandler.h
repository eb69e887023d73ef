// The one flag that tells the full-screen screens whether to show the status bar. Every request
// posts kStatusBarStateChanged, even when the flag does not change. Main thread only.
#pragma once

#include "app/CRVNAppNotifications.h"

class CRVNStatusBarHandler {
public:
    static CRVNStatusBarHandler& sharedHandler();

    // Hidden until some screen turns it on.
    bool isStatusBarOn() const { return m_statusBarOn; }
    void showStatusBar();
    void hideStatusBar();

private:
    CRVNStatusBarHandler() = default;
    void setStatusBarOn(bool on);

    bool m_statusBarOn = false;
};
