/*
 * Turns a URL into a playing item and keeps the view's own status in step with it. A load runs
 * loadAsset(), then prepareToPlayAsset() once the asset's keys have answered, then
 * itemStatusDidChange() when the new item reports itself. A play() that comes in before that is
 * remembered in m_shouldPlay and carried out when the item is ready. One player serves all loads,
 * so player observations are made once while item observations are replaced with each item. stop()
 * moves no playhead but leaves a mark in m_rewindFrom, which currentTime() and play() read, and
 * which seeks and new loads have to clear.
 */
#include "playback/CRVNVideoPlayerView.h"

#include "platform/av/PlayerItem.h"
#include "platform/av/URLAsset.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLError.h"
#include "platform/ui/LayoutConstraint.h"
#include "player_screens/ChromecastManager.h"
#include "util/CRVNDownloadManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace {

constexpr double kLowPeakBitRate = 1500000;
constexpr double kMediumPeakBitRate = 4700000;
constexpr double kTimeObserverInterval = 0.016666666666666666;
// A playhead within this of where a stop left it has not moved since.
constexpr double kSamePlayhead = 1e-6;
constexpr std::string_view kItemCannotBePlayed = "Item cannot be played";
constexpr std::string_view kTracksNotPlayable = "The assets tracks were loaded, but could not be made playable.";

// The inverse of errorOfNotification(), which reads these same three keys; a key renamed here has
// to be renamed there too.
nlohmann::json jsonOfError(const fnd::Error& error)
{
    return { { "domain", error.domain }, { "code", error.code }, { "userInfo", error.userInfo } };
}

} // namespace

CRVNVideoPlayerView::CRVNVideoPlayerView()
    : m_playerLayerView(std::make_shared<CRVNPlayerLayerView>())
{
}

std::shared_ptr<CRVNVideoPlayerView> CRVNVideoPlayerView::create()
{
    // The view needs a shared owner before anything else happens, because the weak references
    // handed to callbacks come from it.
    auto view = std::make_shared<CRVNVideoPlayerView>();
    std::weak_ptr<ui::View> weakView = view;
    // Only notifications from the shared download manager arrive here. The callback holds the view
    // weakly, so a download that outlives the view finds nothing to load into.
    view->m_downloadObservation = fnd::NotificationCenter::defaultCenter().addObserverForName(kDownloadManagerDownloadedItemNotification,
        &CRVNDownloadManager::sharedDownloadManager(), [weakView](const fnd::Notification& notification) {
            if (auto downloaded = std::static_pointer_cast<CRVNVideoPlayerView>(weakView.lock()))
                downloaded->didDownloadItem(notification);
        });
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

CRVNVideoPlayerView::~CRVNVideoPlayerView()
{
    // Observations go first, while the members their callbacks use still exist: the item and
    // player callbacks hold a bare this. The time observer has to be handed back while m_player is
    // still held.
    m_downloadObservation.reset();
    cleanPlayerItemObserversIfNeeded();
    cleanPlayerObserversIfNeeded();
    removePlayerTimeObserverIfNeeded();
}

namespace {

// Both tests count: a time can fail to be numeric (invalid, for one), and the seconds computed
// from it must be finite before a scrub multiplies them.
bool isUsableDuration(const av::Time& duration) { return duration.isNumeric() && std::isfinite(duration.seconds()); }

} // namespace

std::string CRVNVideoPlayerView::fileURLString(const std::filesystem::path& path)
{
    return "file://" + fnd::percentEncode(path.string(), fnd::URLCharacterSet::PathAllowed);
}

void CRVNVideoPlayerView::loadAssetAndCacheAsset(const std::string& url)
{
    // Set before the download starts, since didDownloadItem() recognises the finished file by this
    // URL.
    m_currentURL = url;
    auto& downloads = CRVNDownloadManager::sharedDownloadManager();
    const auto remote = fnd::URL::parse(url);
    if (auto cached = downloads.urlPath(remote)) {
        loadAsset(fileURLString(*cached));
        return;
    }
    downloads.downloadURL(remote);
}

void CRVNVideoPlayerView::didDownloadItem(const fnd::Notification& notification)
{
    // The notification maps remote URLs to local paths. A download asked for by someone else, or
    // for a URL this view has since replaced through loadAssetAndCacheAsset(), has no entry under
    // m_currentURL and is ignored.
    const auto found = notification.userInfo.find(m_currentURL);
    if (m_currentURL.empty() || found == notification.userInfo.end() || !found->is_string())
        return;
    loadAsset(fileURLString(found->get<std::string>()));
}

av::Time CRVNVideoPlayerView::playerItemDuration() const
{
    const auto item = m_player ? m_player->currentItem() : nullptr;
    if (!item || item->status() != av::PlayerItemStatus::ReadyToPlay)
        return av::Time::invalid();
    return item->duration();
}

void CRVNVideoPlayerView::beginScrubbing()
{
    if (m_player) {
        // The rate is read before it is set to 0. While it is kept non-zero, isPlaying() goes on
        // answering true although the player stands still; a paused video keeps 0 and stays paused
        // afterwards.
        m_restoreAfterScrubbingRate = m_player->rate();
        m_player->setRate(0);
    }
    removePlayerTimeObserverIfNeeded();
}

void CRVNVideoPlayerView::scrubWithProgress(double progress)
{
    const av::Time duration = playerItemDuration();
    if (!isUsableDuration(duration))
        return;
    // With a duration of 200 seconds and a progress of 0.25 the target is 50 seconds.
    const double target = duration.seconds() * progress;
    if (ChromecastManager::sharedManager().appIsCasting()) {
        m_finalPositionForCastSeek = target;
        return;
    }
    // A scrub after a stop replaces the pending return to the start. If the mark stayed and the
    // target lay where the stop left the playhead, currentTime() would still answer 0.
    m_rewindFrom.reset();
    m_player->seekToTime(av::Time::withSeconds(target, av::Time::kPreferredTimescale));
}

void CRVNVideoPlayerView::endScrubbing()
{
    // Puts back the observer that beginScrubbing() removed, but only when the item is ready and
    // its duration is usable.
    if (!m_timeObserver && isUsableDuration(playerItemDuration()))
        addPlayerTimeObserverIfNeeded();
    if (ChromecastManager::sharedManager().appIsCasting())
        ChromecastManager::sharedManager().moveCastedVideoToPosition(m_finalPositionForCastSeek);
    // Zero means that no running video was interrupted. Clearing the rate afterwards ends the
    // scrub as far as isPlaying() is concerned.
    if (m_restoreAfterScrubbingRate != 0) {
        if (m_player)
            m_player->setRate(m_restoreAfterScrubbingRate);
        m_restoreAfterScrubbingRate = 0;
    }
}

namespace {

// The timescale a seek's target takes: that of the current asset's duration; 0 without one.
int32_t seekTimescale(const std::shared_ptr<av::Player>& player)
{
    const auto item = player ? player->currentItem() : nullptr;
    return item && item->asset() ? item->asset()->duration().timescale : 0;
}

} // namespace

bool CRVNVideoPlayerView::canSeek() const
{
    return seekTimescale(m_player) > 0;
}

void CRVNVideoPlayerView::seekToTime(double seconds, SeekCompletion completion)
{
    const av::Time time = av::Time::withSeconds(seconds, seekTimescale(m_player));
    // This also stands in for a null check of m_player: without a player or an asset the timescale
    // is 0, which gives no valid time, so the call below is not reached.
    if (!time.valid)
        return;
    m_rewindFrom.reset();
    std::weak_ptr<ui::View> weakView = weak_from_this();
    // Zero tolerance on both sides asks for the exact time, unlike the scrub's seek, which passes
    // no tolerances.
    m_player->seekToTime(time, av::Time::zero(), av::Time::zero(), [weakView, completion = std::move(completion)](bool finished) {
        if (completion)
            completion(finished, std::static_pointer_cast<CRVNVideoPlayerView>(weakView.lock()));
    });
}

bool CRVNVideoPlayerView::isStreamURL(std::string_view url)
{
    const auto parsed = fnd::URL::parse(url);
    if (!parsed || !parsed->scheme() || !parsed->host() || parsed->host()->empty())
        return false;
    std::string scheme = *parsed->scheme();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for bytes above 127.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

void CRVNVideoPlayerView::loadStreamURL(const std::string& url, long quality)
{
    if (isStreamURL(url))
        return loadAsset(url, quality);
    // Not opened: reported when a load's keys would have answered, as a failed key is.
    m_status = CRVNVideoPlayerViewStatusLoading;
    m_shouldPlay = false;
    std::weak_ptr<ui::View> weakView = weak_from_this();
    // Posted rather than reported at once, so the caller gets control back before "videoError"
    // goes out and can still register for it.
    fnd::RunLoop::main().post([weakView] {
        if (auto view = std::static_pointer_cast<CRVNVideoPlayerView>(weakView.lock()))
            view->reportError(fnd::Error(fnd::kURLErrorDomain, net::kURLErrorUnsupportedURL,
                { { std::string(fnd::kLocalizedDescriptionKey), "unsupported URL" },
                    { std::string(fnd::kLocalizedFailureReasonKey), "A stream is played from an http or https URL only." } }));
    });
}

void CRVNVideoPlayerView::loadAsset(const std::string& url, long quality)
{
    m_status = CRVNVideoPlayerViewStatusLoading;
    // A play that was waiting for an earlier load does not carry over; the caller has to ask again
    // after this load begins.
    m_shouldPlay = false;
    auto asset = av::URLAsset::assetWithURL(url);
    std::vector<std::string> keys { "tracks", "playable" };
    std::weak_ptr<ui::View> weakView = weak_from_this();
    // The callback's copy of the asset keeps it alive until the keys are loaded, as the view does
    // not hold it yet.
    asset->loadValuesAsynchronously(keys, [weakView, asset, keys, quality] {
        // The completion comes on the main loop; a view gone by then loads nothing.
        if (auto view = std::static_pointer_cast<CRVNVideoPlayerView>(weakView.lock()))
            view->prepareToPlayAsset(asset, keys, quality);
    });
}

void CRVNVideoPlayerView::prepareToPlayAsset(const std::shared_ptr<av::URLAsset>& asset, const std::vector<std::string>& keys,
    long quality)
{
    // Each key is checked before the asset is used, and the first failed one ends the load. Up to
    // this point the previous item, its observations and the player are untouched.
    for (const auto& key : keys) {
        fnd::Error error;
        if (asset->statusOfValueForKey(key, &error) == av::KeyValueStatus::Failed) {
            reportError(error);
            return;
        }
    }
    if (!asset->isPlayable()) {
        reportError(fnd::Error(kErrorDomain, 0,
            { { fnd::kLocalizedDescriptionKey, kItemCannotBePlayed }, { fnd::kLocalizedFailureReasonKey, kTracksNotPlayable } }));
        return;
    }
    // Drops the previous item's observations, so its late status, buffering or end events are not
    // taken for those of the new item.
    cleanPlayerObserversIfNeeded();
    // The mark is a position in the old item and would mean nothing in the new one.
    m_rewindFrom.reset();
    m_playerItem = av::PlayerItem::playerItemWithAsset(asset);
    m_playerItem->setPreferredPeakBitRate(preferredPeakBitRateForPreferenceQuality(quality));
    // The exchange empties the field as it hands the value over, so the load after this one begins
    // at its own start unless a new time is set.
    m_playerItem->setStartSeconds(std::exchange(m_startTimeOfNextLoad, std::nullopt));
    // The initial option reports the current status as well as changes, so an item that is already
    // ready is not missed.
    m_itemObservations.push_back(
        m_playerItem->observe("status", av::ObservingOptionNew | av::ObservingOptionInitial, [this] { itemStatusDidChange(); }));
    m_itemObservations.push_back(m_playerItem->observe("playbackBufferEmpty", av::ObservingOptionNew, [this] { bufferingDidChange(); }));
    m_itemObservations.push_back(
        m_playerItem->observe("playbackLikelyToKeepUp", av::ObservingOptionNew, [this] { bufferingDidChange(); }));
    m_itemObservations.push_back(fnd::NotificationCenter::defaultCenter().addObserverForName(
        av::AVPlayerItemDidPlayToEndTimeNotification, m_playerItem.get(), [this](const fnd::Notification&) { playerItemDidReachEnd(); }));
    // Runs on the first load only. These observations follow the player through later items, so
    // adding them on every load would call the delegate several times for one change.
    if (!m_player) {
        m_player = av::Player::playerWithPlayerItem(m_playerItem);
        // The initial call attaches the player to the layer view right away, since the player was
        // made with an item.
        m_playerObservations.push_back(m_player->observe("currentItem", av::ObservingOptionNew | av::ObservingOptionInitial, [this] {
            if (m_player->currentItem()) {
                m_playerLayerView->setPlayer(m_player);
                m_playerLayerView->setVideoFillMode(av::AVLayerVideoGravityResizeAspect);
            }
        }));
        m_playerObservations.push_back(m_player->observe("currentItem.timedMetadata", 0, [this] {
            const auto item = m_player->currentItem();
            if (!item)
                return;
            if (auto receiver = delegate())
                for (const auto& metadata : item->timedMetadata())
                    receiver->hlsStreamMetadataItem(metadata);
        }));
        m_playerObservations.push_back(m_player->observe("rate", av::ObservingOptionNew | av::ObservingOptionInitial, [this] {
            if (auto receiver = delegate())
                receiver->videoRateChanged();
        }));
    }
    addPlayerTimeObserverIfNeeded();
    // On the first load the player was created with this item, so there is nothing to replace.
    if (m_player->currentItem() != m_playerItem)
        m_player->replaceCurrentItemWithPlayerItem(m_playerItem);
    m_player->setMuted(m_muted);
    fnd::NotificationCenter::defaultCenter().postNotificationName(kVideoLoadedNotification, this);
    if (auto receiver = delegate())
        receiver->videoAssetLoaded();
}

void CRVNVideoPlayerView::itemStatusDidChange()
{
    if (!m_playerItem)
        return;
    switch (m_playerItem->status()) {
    case av::PlayerItemStatus::Failed:
        reportError(m_playerItem->error());
        break;
    case av::PlayerItemStatus::ReadyToPlay:
        m_playerLayerView->playerLayer()->setBackgroundColor(gfx::Color::black());
        m_playerLayerView->setPlayer(m_player);
        // Only Loading advances to Ready. A pause() during the load has already set Paused, and
        // that stays.
        if (m_status == CRVNVideoPlayerViewStatusLoading)
            m_status = CRVNVideoPlayerViewStatusReady;
        // The status has to have left Loading by now; otherwise play() would just set m_shouldPlay
        // again and nothing would start. The flag is cleared first, so a later status report does
        // not start playback a second time.
        if (m_shouldPlay) {
            m_shouldPlay = false;
            addPlayerTimeObserverIfNeeded();
            play();
        }
        break;
    case av::PlayerItemStatus::Unknown:
        removePlayerTimeObserverIfNeeded();
        break;
    }
}

void CRVNVideoPlayerView::bufferingDidChange()
{
    if (!m_playerItem)
        return;
    const auto receiver = delegate();
    // The two flags change separately, so the mixed states report nothing: empty but likely to
    // keep up, or filled but not yet likely to. An empty buffer at the end of the video is normal
    // and is not reported as buffering.
    if (m_playerItem->isPlaybackBufferEmpty() && !m_playerItem->isPlaybackLikelyToKeepUp() && !hasEnded()) {
        if (receiver)
            receiver->didStartBuffering();
    } else if (!m_playerItem->isPlaybackBufferEmpty() && m_playerItem->isPlaybackLikelyToKeepUp()) {
        if (receiver)
            receiver->didStopBuffering();
    }
}

void CRVNVideoPlayerView::playerItemDidReachEnd()
{
    // A looping video posts no "videoEnded"; it seeks to zero and plays on, and the view's status
    // is left as it was.
    if (!m_loop) {
        fnd::NotificationCenter::defaultCenter().postNotificationName(kVideoEndedNotification, this);
        return;
    }
    m_player->seekToTime(av::Time::zero());
    m_player->play();
}

void CRVNVideoPlayerView::reportError(const std::optional<fnd::Error>& error)
{
    // Without an error the dictionary is an empty object, for which errorOfNotification() answers
    // nothing.
    nlohmann::json userInfo = nlohmann::json::object();
    if (error)
        userInfo[std::string(kVideoErrorUserInfoKey)] = jsonOfError(*error);
    fnd::NotificationCenter::defaultCenter().postNotificationName(kVideoErrorNotification, this, std::move(userInfo));
}

std::optional<fnd::Error> CRVNVideoPlayerView::errorOfNotification(const fnd::Notification& notification)
{
    const auto found = notification.userInfo.find(kVideoErrorUserInfoKey);
    if (found == notification.userInfo.end() || !found->is_object())
        return std::nullopt;
    const auto& error = *found;
    // Missing fields fall back to an empty domain, code 0 and an empty dictionary, so a partial
    // error is still returned.
    return fnd::Error(error.value("domain", std::string()), error.value("code", 0L), error.value("userInfo", nlohmann::json::object()));
}

// The player's three observations.
void CRVNVideoPlayerView::cleanPlayerItemObserversIfNeeded() { m_playerObservations.clear(); }

// The item's three observations and its end-of-item observation.
void CRVNVideoPlayerView::cleanPlayerObserversIfNeeded() { m_itemObservations.clear(); }

void CRVNVideoPlayerView::addPlayerTimeObserverIfNeeded()
{
    // The stored token is the sign that an observer is running, so repeated calls from loading,
    // scrubbing and readiness add no second one.
    if (m_timeObserver || !m_player)
        return;
    std::weak_ptr<ui::View> weakView = weak_from_this();
    m_timeObserver = m_player->addPeriodicTimeObserverForInterval(
        av::Time::withSeconds(kTimeObserverInterval, av::Time::kPreferredTimescale), [weakView](av::Time) {
            auto view = std::static_pointer_cast<CRVNVideoPlayerView>(weakView.lock());
            if (!view)
                return;
            if (auto receiver = view->delegate())
                receiver->videoPeriodicUpdate();
        });
}

void CRVNVideoPlayerView::removePlayerTimeObserverIfNeeded()
{
    if (!m_timeObserver)
        return;
    // The token goes back to the player that issued it before it is dropped; the player itself
    // stays the same across loads.
    if (m_player)
        m_player->removeTimeObserver(m_timeObserver);
    m_timeObserver.reset();
}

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
    // The item is not ready, so only the wish is kept; itemStatusDidChange() calls play() again
    // later.
    if (m_status == CRVNVideoPlayerViewStatusLoading) {
        m_shouldPlay = true;
        return;
    }
    // This is where a stop's return to the start happens. After a stop at 42.5 seconds
    // currentTime() answers 0, so the seek goes to 0; without a pending rewind it goes to where
    // the playhead already is. The mark may be cleared only after this, because currentTime()
    // depends on it.
    if (m_player)
        m_player->seekToTime(av::Time::withSeconds(currentTime(), av::Time::kPreferredTimescale));
    m_rewindFrom.reset();
    m_status = CRVNVideoPlayerViewStatusPlaying;
    if (m_player)
        m_player->play();
}

void CRVNVideoPlayerView::pause()
{
    // Withdraws a play that waits for the load, so the item becomes ready without starting.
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
        // Going back now would read the stream's first segments again for a picture that is seldom
        // played (the viewer is leaving, or the next item follows): the playhead stays, with its
        // picture, and the next play goes back to the start.
        m_player->pause();
        // Taken after the pause, so that the playhead is at rest: rewindPending() compares later
        // positions with it to within a millionth of a second.
        m_rewindFrom = m_player->currentSeconds();
    }
    m_shouldPlay = false;
    m_status = CRVNVideoPlayerViewStatusStopped;
}

bool CRVNVideoPlayerView::rewindPending() const
{
    // Any sign of movement cancels the rewind: a player started directly through player() has a
    // rate other than 0, and one moved by an outside seek has a different playhead.
    return m_rewindFrom && m_player && m_player->rate() == 0 && std::abs(m_player->currentSeconds() - *m_rewindFrom) < kSamePlayhead;
}

void CRVNVideoPlayerView::setMuted(bool muted)
{
    // Kept even without a player, so prepareToPlayAsset() can apply it when one exists.
    m_muted = muted;
    if (m_player)
        m_player->setMuted(muted);
}

void CRVNVideoPlayerView::enableClosedCaption(bool enabled)
{
    // The choice is not stored in the view, so a call made before the first load has no effect.
    if (m_player)
        m_player->setClosedCaptionDisplayEnabled(enabled);
}

bool CRVNVideoPlayerView::isPlaying() const { return m_restoreAfterScrubbingRate != 0 || (m_player && m_player->rate() != 0); }

double CRVNVideoPlayerView::currentTime() const
{
    if (!m_player || rewindPending())
        return 0;
    return m_player->currentTime().seconds();
}

double CRVNVideoPlayerView::duration() const
{
    // Read from the asset rather than from the item, so it does not wait for ReadyToPlay as
    // playerItemDuration() does.
    return m_playerItem && m_playerItem->asset() ? m_playerItem->asset()->duration().seconds() : 0;
}
