// Base of the full-screen player screens, as far as the screen reset needs it: its back button
// performs a pending reset instead of its usual dismissal, and the unwinding to the home screen
// returns to portrait on phones and stops the video before the shared unwinding step.
#pragma once

#include "app/CRVNScreenStack.h"
#include "home/CRVNAnimatableViewController.h"

class CRVNPlayerViewController : public CRVNAnimatableViewController {
public:
    std::string className() const override { return "CRVNPlayerViewController"; }

    // The back button: the pending reset when there is one, else the screen is dismissed.
    virtual void didBackButtonClicked();

    void dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(CRVNHomeCompletion completion);

    // Stops the video and lets its controller go away on its own; the concrete screens stop their
    // playback session here.
    virtual void stopPlaybackForUnwinding() {}
};
