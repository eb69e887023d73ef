#include "playback/CRVNVideoPlayerController.h"

void CRVNVideoPlayerController::didBackButtonClicked()
{
    if (!m_stopped) {
        m_stopped = true;
        stopPlayback();
    }
    if (m_shouldAutoDismiss)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->videoPlayerControllerDidRequestGoBack();
}
