// The playback session controller of a player screen, as far as the application shell needs it:
// leaving playback (the back button) and whether leaving asks the screen to go back. Main thread
// only.
//
// Leaving stops the session: the stop goes to the trackers, the resume point is saved and the video
// view stops (each where the session has one: this build plays nothing yet), and, unless
// shouldAutoDismiss is set, the delegate (the player screen) is told to go back.
#pragma once

#include <memory>

class CRVNVideoPlayerControllerDelegate {
public:
    virtual ~CRVNVideoPlayerControllerDelegate() = default;
    // Leaving playback asks the screen to go back.
    virtual void videoPlayerControllerDidRequestGoBack() = 0;
};

class CRVNVideoPlayerController {
public:
    CRVNVideoPlayerController() = default;
    virtual ~CRVNVideoPlayerController() = default;
    CRVNVideoPlayerController(const CRVNVideoPlayerController&) = delete;
    CRVNVideoPlayerController& operator=(const CRVNVideoPlayerController&) = delete;

    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNVideoPlayerControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // When set, leaving playback does not ask the screen to go back: the caller dismisses it.
    bool shouldAutoDismiss() const { return m_shouldAutoDismiss; }
    void setShouldAutoDismiss(bool value) { m_shouldAutoDismiss = value; }

    // The viewer leaves playback.
    void didBackButtonClicked();
    // Whether the session has been stopped by leaving.
    bool isStopped() const { return m_stopped; }

protected:
    // Reports the stop, saves the resume point and stops the video view; the playing session
    // overrides it.
    virtual void stopPlayback() {}

private:
    std::weak_ptr<CRVNVideoPlayerControllerDelegate> m_delegate;
    bool m_shouldAutoDismiss = false;
    bool m_stopped = false;
};
