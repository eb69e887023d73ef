#include "playback/CRVNVideoPlayerView.h"

#include "platform/av/PlayerItem.h"
#include "platform/av/URLAsset.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

constexpr double kLowPeakBitRate = 1500000;
constexpr double kMediumPeakBitRate = 4700000;

} // namespace

CRVNVideoPlayerView::CRVNVideoPlayerView()
    : m_playerLayerView(std::make_shared<CRVNPlayerLayerView>())
{
}

std::shared_ptr<CRVNVideoPlayerView> CRVNVideoPlayerView::create()
{
    auto view = std::make_shared<CRVNVideoPlayerView>();
    view->loadContent();
    view->setupConstraints();
    return view;
}

void CRVNVideoPlayerView::loadContent()
{
    m_playerLayerView->setBackgroundColor(gfx::Color::black());
    m_playerLayerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_playerLayerView);
}

void CRVNVideoPlayerView::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "playerLayerView", m_playerLayerView } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[playerLayerView]|", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[playerLayerView]|", 0, {}, views));
}

CRVNVideoPlayerView::~CRVNVideoPlayerView() = default;

double CRVNVideoPlayerView::preferredPeakBitRateForPreferenceQuality(long quality)
{
    switch (quality) {
    case 1: return kLowPeakBitRate;
    case 2: return kMediumPeakBitRate;
    case 3: return 0;
    default: return kMediumPeakBitRate;
    }
}

void CRVNVideoPlayerView::play()
{
    if (m_status == CRVNVideoPlayerViewStatusLoading) {
        m_shouldPlay = true;
        return;
    }
    if (m_player)
        m_player->seekToTime(av::Time::withSeconds(m_player->currentTime().seconds(), av::Time::kPreferredTimescale));
    m_status = CRVNVideoPlayerViewStatusPlaying;
    if (m_player)
        m_player->play();
}

void CRVNVideoPlayerView::pause()
{
    m_shouldPlay = false;
    m_status = CRVNVideoPlayerViewStatusPaused;
    if (m_player)
        m_player->pause();
}

void CRVNVideoPlayerView::stop()
{
    if (m_status == CRVNVideoPlayerViewStatusIdle)
        return;
    if (m_player) {
        m_player->seekToTime(av::Time::zero());
        m_player->pause();
    }
    m_shouldPlay = false;
    m_status = CRVNVideoPlayerViewStatusStopped;
}

void CRVNVideoPlayerView::setMuted(bool muted)
{
    m_muted = muted;
    if (m_player)
        m_player->setMuted(muted);
}

void CRVNVideoPlayerView::enableClosedCaption(bool enabled)
{
    if (m_player)
        m_player->setClosedCaptionDisplayEnabled(enabled);
}

bool CRVNVideoPlayerView::isPlaying() const { return m_restoreAfterScrubbingRate != 0 || (m_player && m_player->rate() != 0); }

double CRVNVideoPlayerView::currentTime() const { return m_player ? m_player->currentTime().seconds() : 0; }

double CRVNVideoPlayerView::duration() const
{
    return m_playerItem && m_playerItem->asset() ? m_playerItem->asset()->duration().seconds() : 0;
}
