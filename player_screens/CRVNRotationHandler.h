// The one holder of the interface orientations the application allows at this moment. Full-screen
// controllers on phones answer the system's orientation question from it; screens change it before
// and after they need another orientation. On tablets the application runs in landscape only and
// the holder is never read. Main thread only.
#pragma once

#include <cstdint>

class CRVNRotationHandler {
public:
    // Created on first use; on phones it starts at portrait only (2), on tablets at none (0).
    static CRVNRotationHandler& sharedHandler();

    void allowOnlyPortraitOrientation();  // 2
    void allowOnlyLandscapeOrientation(); // 24
    void allowAnyOrientation();           // 26: portrait and both landscapes, not upside down

    uint32_t allowedInterfaceOrientation() const { return m_allowedInterfaceOrientation; }
    void setAllowedInterfaceOrientation(uint32_t mask) { m_allowedInterfaceOrientation = mask; }

    // Each first asks the application to turn to the device's orientation, then sets the device's
    // orientation to portrait (1), landscape left (3) or landscape right (4).
    void forceRotationToPortrait();
    void forceRotationToLeft();
    void forceRotationToRight();

private:
    CRVNRotationHandler(); // initPrivate: only sharedHandler() makes one
    friend void resetSharedRotationHandlerForTesting(); // CRVNRotationHandlerTesting.h

    uint32_t m_allowedInterfaceOrientation = 0;
};
