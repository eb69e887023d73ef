/*
 * Both requests go through one setter, which stores the flag before posting, so an observer that
 * reads the flag back finds the value just requested.
 */
#include "app/CRVNStatusBarHandler.h"

#include "platform/foundation/NotificationCenter.h"

CRVNStatusBarHandler& CRVNStatusBarHandler::sharedHandler()
{
    static CRVNStatusBarHandler handler;
    return handler;
}

void CRVNStatusBarHandler::showStatusBar() { setStatusBarOn(true); }

void CRVNStatusBarHandler::hideStatusBar() { setStatusBarOn(false); }

void CRVNStatusBarHandler::setStatusBarOn(bool on)
{
    m_statusBarOn = on;
    fnd::NotificationCenter::defaultCenter().postNotificationName(kStatusBarStateChanged);
}
