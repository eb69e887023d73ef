// The controls of the live stream: the base controls with a "LIVE" watermark at the bottom left,
// the full-screen button in the bottom-right corner with the caption button to its left, and the
// cast button at the top right. In full screen the phone's back button is hidden. The live stream
// has no play/pause button, scrub bar or time: the hooks of the on-demand controls do nothing here.
#pragma once

#include "playback/CRVNVideoPlayerControls.h"

class CRVNVideoPlayerControlsLive : public CRVNVideoPlayerControls {
public:
    CRVNVideoPlayerControlsLive() = default;
    static std::shared_ptr<CRVNVideoPlayerControlsLive> create() { return CRVNVideoPlayerControls::create<CRVNVideoPlayerControlsLive>(); }

    std::string className() const override { return "CRVNVideoPlayerControlsLive"; }

    bool isLivePlayer() const override { return true; }
    void setControlsToFullScreenMode() override;
    void setControlsToReduceScreenMode() override;

    const std::shared_ptr<ui::Label>& liveLabel() const { return m_liveLabel; }

protected:
    void loadContent() override;
    void setupConstraints() override;

private:
    std::shared_ptr<ui::Label> m_liveLabel;
};
