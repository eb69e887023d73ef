// The record of a screen that appeared (and of the home and show screens' menus opening and
// closing).
#pragma once

#include "tracking/CRVNAppScreen.h"
#include "tracking/CRVNTrackData.h"

class CRVNAppNavigationTrackData : public CRVNTrackData {
public:
    explicit CRVNAppNavigationTrackData(CRVNAppScreen appScreen) : m_appScreen(appScreen) {}

    CRVNAppScreen appScreen() const { return m_appScreen; }
    void setAppScreen(CRVNAppScreen value) { m_appScreen = value; }

private:
    CRVNAppScreen m_appScreen = CRVNAppScreen::None;
};
