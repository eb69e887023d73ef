// The controller of the on-demand player screen. The screen makes it (as its phone or tablet
// variant) with a video id and a resume position, gives it the screen's root view as its content
// view and tells it to load. It owns the playback session controller of the current video; lays
// out, inside the content view, the player view, the small container that frames the minimised
// video with its button, the end-slate header and the vertical collection of end-slate rows;
// reports the start of each video to product analytics and telemetry; is the session controller's
// delegate (ready, share, ...); and follows the viewer's sign-in state for the rows' lock badges.
// Main thread only.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionView.h"
#include "player_screens/CRVNPlayerController.h"
#include "player_screens/QMVideoOnDemandEndslateCell.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRVNVideoOnDemandSlateHeader;
class CRVNVideoPlayerAssetItem;
class CRVNVideoTrackData;
class QMCollection;
class QMContent;
class QMShow;

namespace fnd {
struct Error;
}

namespace ui {
class Button;
class LayoutConstraint;
class ViewController;
}

// What the controller asks of the on-demand screen; every operation optional.
class CRVNVideoOnDemandPlayerControllerDelegate {
public:
    enum class Operation {
        presentViewControllerAsModal,
        videoWillStartPlaying,
        videoWillEndPlaying,
    };

    virtual ~CRVNVideoOnDemandPlayerControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    // Presents `controller` over the screen; `asModal` makes it a custom-styled modal screen.
    virtual void presentViewControllerAsModal(const std::shared_ptr<ui::ViewController>& /*controller*/, bool /*asModal*/) {}
    // The video is ready; its show title when the asset has one.
    virtual void videoWillStartPlaying(const std::optional<std::string>& /*showTitle*/) {}
    virtual void videoWillEndPlaying() {}
};

class CRVNVideoOnDemandPlayerController : public CRVNPlayerController,
                                          public ui::CollectionViewDataSource,
                                          public ui::CollectionViewDelegateFlowLayout,
                                          public QMVideoOnDemandEndslateCellDelegate {
public:
    static constexpr std::string_view kShowShareFormat = "Watch %s %s, on Quillmere";
    static constexpr std::string_view kMovieShareFormat = "Watch %s, on Quillmere";
    static constexpr std::string_view kShowLanguage = "en";
    // Height of the minimised-video container, tablet and phone; its width is 16/9 of it.
    static constexpr double kMinimizedContainerHeightTablet = 170;
    static constexpr double kMinimizedContainerHeightPhone = 95;
    static constexpr float kMinimizedContainerAspect = 1.7777778f;
    static constexpr double kVideoContainerButtonWidth = 100;
    static constexpr double kVideoContainerButtonHeight = 35;
    static constexpr double kRowsSpacing = 15;
    static constexpr std::string_view kWatchingNowStatus = "WATCHING NOW";
    static constexpr std::string_view kMovieSecondaryTitle = "MOVIE";
    static constexpr std::string_view kMoreOfTitleFormat = "MORE OF %s";
    static constexpr std::string_view kMoreOfMoviesTitle = "MORE OF MOVIES";
    static constexpr std::string_view kFeaturedTitle = "FEATURED";
    static constexpr double kRowHeight = 176;
    // Rows lower than this would show no cards worth the name: the rows scroll instead.
    static constexpr double kMinimumRowHeight = 100;
    // The countdown to the next video runs between these many seconds.
    static constexpr long kMinimumCountdownSeconds = 5;
    static constexpr long kMaximumCountdownSeconds = 30;
    static constexpr int64_t kEndCardDisplayedEvent = 26;

    // initWithVideoId:resumeTime: (whole seconds).
    CRVNVideoOnDemandPlayerController(std::string videoId, int64_t resumeTime = 0);
    ~CRVNVideoOnDemandPlayerController() override;

    // --- Set by the screen before loadContent ---
    const std::string& videoId() const { return m_videoId; }
    void setVideoId(std::string videoId) { m_videoId = std::move(videoId); }
    int64_t resumeTime() const { return m_resumeTime; }
    std::shared_ptr<CRVNVideoOnDemandPlayerControllerDelegate> videoOnDemandDelegate() const { return m_videoOnDemandDelegate.lock(); }
    void setVideoOnDemandDelegate(std::weak_ptr<CRVNVideoOnDemandPlayerControllerDelegate> delegate) { m_videoOnDemandDelegate = std::move(delegate); }
    bool shouldChangeFreeWheelCShow() const { return m_shouldChangeFreeWheelCShow; }
    void setShouldChangeFreeWheelCShow(bool value) { m_shouldChangeFreeWheelCShow = value; }
    // Handed to every session controller this controller makes.
    const std::string& startType() const { return m_startType; }
    void setStartType(std::string value) { m_startType = std::move(value); }
    const std::string& source() const { return m_source; }
    void setSource(std::string value) { m_source = std::move(value); }
    // Handed to the first session controller only, then cleared; none stays none.
    const std::optional<std::string>& amplitudeStartType() const { return m_amplitudeStartType; }
    void setAmplitudeStartType(std::optional<std::string> value) { m_amplitudeStartType = std::move(value); }
    const std::optional<std::string>& telemetryStartType() const { return m_telemetryStartType; }
    void setTelemetryStartType(std::optional<std::string> value) { m_telemetryStartType = std::move(value); }

    // --- Own state ---
    const std::shared_ptr<QMContent>& selectedContent() const { return m_selectedContent; }
    // The asset item of the current video; none until its information arrived.
    const std::shared_ptr<CRVNVideoPlayerAssetItem>& currentPlayerAsset() const { return m_currentPlayerAsset; }
    void setSelectedContent(std::shared_ptr<QMContent> content) { m_selectedContent = std::move(content); }
    bool userInitiatedContentRequest() const { return m_userInitiatedContentRequest; }
    int videoBingeCount() const { return m_videoBingeCount; }
    bool endslateAppearedAutomatically() const { return m_endslateAppearedAutomatically; }
    bool isUserAuthenticated() const { return m_isUserAuthenticated; }
    const std::vector<std::shared_ptr<QMContent>>& extraCollection() const { return m_extraCollection; }
    const std::vector<std::shared_ptr<QMContent>>& featuredCollection() const { return m_featuredCollection; }
    const std::shared_ptr<CRVNVideoOnDemandSlateHeader>& slateHeader() const { return m_slateHeader; }
    const std::shared_ptr<ui::View>& minimizedVideoContainer() const { return m_minimizedVideoContainer; }
    const std::shared_ptr<ui::Button>& videoContainerButton() const { return m_videoContainerButton; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<ui::LayoutConstraint>& playerViewMaximizedWidthConstraint() const { return m_playerViewMaximizedWidthConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& playerViewMaximizedHeightConstraint() const { return m_playerViewMaximizedHeightConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& playerViewMinimizedWidthConstraint() const { return m_playerViewMinimizedWidthConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& playerViewMinimizedHeightConstraint() const { return m_playerViewMinimizedHeightConstraint; }

    // --- Loading ---
    // The session controller (on demand, from the resume position, with the start context), the
    // views and their layout, the video start report and the sign-in observers. Playback does not
    // start here: the phone and tablet variants ask the screen for the Wi-Fi-only check first.
    virtual void loadContent();
    // Asks for the current video's information and, with it, builds the asset item, sets the
    // titles and starts the session controller's sign-in-then-play. Nothing without a video id.
    virtual void authAndPlayVideo();
    // Clears the ad manager's show section when asked to, or when the manager has none.
    void changeFreeWheelCShowIfNeeded();
    // The two ends of the video-information request (public for the tests; a reply that is not a
    // non-empty dictionary counts as a failure).
    void didReceiveVideoInfo(const nlohmann::json& info);
    void didFailToGetVideoInfo(const fnd::Error& error);

    // --- Reload and replacement ---
    // A player-engine failure: a new session controller for the same video while fewer than
    // kMaximumOnErrorVideoReloadAttempts reloads were made, else the playback-stopped message.
    // A reload goes on from where the failed session was (else the stored resume point) and
    // keeps the binge count.
    void reloadVideoErrorDidOccurWithError(const fnd::Error& error) override;
    // Drops the current session controller and plays videoId with a new one from the start,
    // counting one more video in the binge.
    void cleanVideoOnDemandAndReinstantiatePlayerController();

    // --- End-slate data ---
    // Loads the full selected item (a movie's collection when it has one) and fills the rows: the
    // "MORE OF" items and the featured ones.
    void requestSlateData();

    // --- End-slate header texts ---
    void updateSlateHeaderWithSeries(const std::string& series, const std::string& episodeName, int episode, int season);
    void updateSlateHeaderWithMovieName(const std::string& movieName);
    void updateSlateHeaderWithTitle(const std::string& title);

    // --- End-slate rows ---
    // The "MORE OF" items for the full item `content`: the episodes after `videoId` for a show,
    // the other items for a collection, none for anything else (and for no item).
    static std::vector<std::shared_ptr<QMContent>> selectExtraVideos(const std::shared_ptr<QMContent>& content, const std::string& videoId);
    // The episodes that follow `videoId` in viewing order; every episode, oldest first, when the
    // show does not hold it.
    static std::vector<std::shared_ptr<QMContent>> selectExtraSeasonVideosForShow(const QMShow& show, const std::string& videoId);
    static std::vector<std::shared_ptr<QMContent>> selectExtraMoviesAndEpisodesVideosForCollection(const QMCollection& collection, const std::string& videoId);
    // The featured feed's items without promotions and without the item whose video is `videoId`.
    static std::vector<std::shared_ptr<QMContent>> featuredItemsExcludingVideo(const std::vector<std::shared_ptr<QMContent>>& items, const std::string& videoId);

    // --- Video start report ---
    // The tracking record of a catalogue item, as the start report fills it.
    static std::shared_ptr<CRVNVideoTrackData> videoTrackDataForContent(const QMContent& content, const std::string& videoId);
    // Nothing for an empty id or one the catalogue does not know; else the record becomes the
    // session controller's, and product analytics and telemetry (event 0) hear of the start.
    void trackVideoInitForVideoId(const std::string& videoId);

    // --- Share ---
    // The share text for the selected item and the video's name.
    static std::string shareTextForContent(const QMContent* selected, const std::string& videoName);
    void didClickShareButton(ui::Button& button) override;

    // --- Sign-in state ---
    void verifyIfUserIsAuthenticated();
    void userIsAuthenticated();
    void userIsNotAuthenticated();
    void updateAuthenticationDependentUIWithUserAuthenticated(bool authenticated);

    // --- Session controller hooks ---
    void videoIsReady() override;
    void didRotateToLandscape() override;

    // --- End slate: near end, end, pause, explore, minimise and maximise ---
    static constexpr double kSlateAnimationDuration = 0.4;
    static constexpr std::string_view kJustWatchedStatus = "JUST WATCHED";
    static constexpr std::string_view kCloseTitle = "CLOSE";
    static constexpr std::string_view kResumeTitle = "RESUME";
    static constexpr std::string_view kVideoContainerButtonIdentifier = "slate-video-button";
    void videoWillEnd() override;
    void videoEnded() override;
    void userDidRequestPause() override;
    void videoWillResume() override;
    void didClickExploreButton() override;
    // Shrinks the player into the corner and fades the slate in; minimizeVideo reports the
    // slate's appearance when the animation completes.
    void minimizeVideo();
    void minimizeVideoWithCompletion(std::function<void(bool)> completion);
    void maximizeVideo() { maximizeVideoWithCompletion({}); }
    void maximizeVideoWithCompletion(std::function<void(bool)> completion);
    void onMinimizedVideoContainerTap();
    void didClickVideoContainerButton();
    void resumeVideo();
    // Stops the countdown, then leaves the screen through the host.
    void didBackButtonClicked() override;
    // "end card:<show title>", the end slate's page in telemetry.
    std::string telemetryEndslateVideoData() const;

    // --- Countdown to the next video ---
    // The seconds the countdown runs for `remaining` seconds of video: at least 5, at most 30,
    // truncated; 5 when the remainder is not a number.
    static long countdownSecondsForRemainingTime(float remaining);
    // Reports the end card and starts the first row's countdown; nothing when both rows are empty.
    void startNextVideoCountdown();
    // Stops the first row's countdown; nothing when both rows are empty.
    void cancelNextVideoCountdown();

    // --- Rows: "MORE OF" (when it has items), then "FEATURED" (when it has items) ---
    int numberOfSectionsInCollectionView(ui::CollectionView&) override { return 1; }
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> collectionViewSizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    // A row's height: 176 points, or less where the rows collection is too low for its rows.
    double rowHeight() const;
    // --- The next video, chosen on the slate by a tap or by the countdown ---
    static constexpr std::string_view kChoiceEventSource = "VODPlayer";
    static constexpr std::string_view kEpisodeClickedEvent = "EpisodeClicked";
    static constexpr std::string_view kShowClickedEvent = "ShowClicked";
    static constexpr std::string_view kMoviesShowName = "Movies";
    static constexpr std::string_view kMovieEpisodeNumber = "101";
    static constexpr int64_t kChoiceByTapEvent = 24;
    static constexpr int64_t kChoiceByCountdownEvent = 23;
    static constexpr int64_t kPageExitEvent = 1;
    // A tap (userInitiatedContentRequest YES) or the countdown (NO).
    void willRequestHandleContent(QMEndslateChoice choice) override;
    // Cancels the countdown, works out the video to play for `content` and replaces the session
    // controller with one for it once the player has grown back; a show or collection without a
    // playable promoted video goes to the host's didSelectContent instead.
    void didRequestHandleContent(const std::shared_ptr<QMContent>& content) override;
    // "Movies" for a movie, the show's name for an episode, else the empty string.
    static std::string showNameForVideo(const std::shared_ptr<QMContent>& content);
    // "<prefix> Episode Name" and "<prefix> Episode Number" of an episode ("305": season 3,
    // episode 5) or a movie ("101") into `properties`; nothing for any other item.
    static void addEpisodeKeysForContent(const std::shared_ptr<QMContent>& content, const std::string& prefix, nlohmann::json& properties);
    // The telemetry page dictionary of the slate, for the session controller playing now.
    nlohmann::json endslatePageDictionary() const;
    // For the tests: set the rows as the slate data would.
    void setEndslateCollections(std::vector<std::shared_ptr<QMContent>> extra, std::vector<std::shared_ptr<QMContent>> featured)
    {
        m_extraCollection = std::move(extra);
        m_featuredCollection = std::move(featured);
    }

protected:
    void setupViews();
    void setupConstraints();
    void observeAuthentication();
    void setCurrentPlayerAsset(std::shared_ptr<CRVNVideoPlayerAssetItem> asset) { m_currentPlayerAsset = std::move(asset); }
    // Makes the player view's pins and its four size constraints, the maximised pair added.
    void setupConstraintsVideoView();
    // Replaces the session controller by one with no resume position (it starts from the video's
    // saved resume point) that inherits the old one's start types; a next video (not a reload)
    // reports the start type its choice set.
    void replaceSessionController(bool nextVideo);
    // The chosen video's start: the reports, then the replacement once the player has grown back.
    struct NextVideoChoice {
        std::string videoId;
        std::string toShowName;
        std::shared_ptr<QMContent> toVideo;
        std::shared_ptr<QMContent> target;
        std::string eventName;
        std::map<std::string, std::string> eventData;
    };
    void startChosenVideo(const NextVideoChoice& choice, const std::shared_ptr<QMContent>& left);
    // A show without a video to play: stops playback, reports the choice and hands the show over.
    void handOverChosenShow(const std::shared_ptr<QMContent>& show, const std::shared_ptr<QMContent>& left);
    // The web-analytics, telemetry (video event) and start-type reports of the choice; the
    // product-analytics "From" keys and "Type" go into `properties`.
    void reportChoice(const std::string& toShowName, const std::shared_ptr<QMContent>& toVideo, const std::shared_ptr<QMContent>& left,
        nlohmann::json& properties);

private:
    std::string m_videoId;
    int64_t m_resumeTime = 0;
    std::weak_ptr<CRVNVideoOnDemandPlayerControllerDelegate> m_videoOnDemandDelegate;
    bool m_shouldChangeFreeWheelCShow = false;
    std::string m_startType;
    std::string m_source;
    std::optional<std::string> m_amplitudeStartType;
    std::optional<std::string> m_telemetryStartType;
    // The telemetry start type handed to the current session controller, none when none was.
    std::optional<std::string> m_sessionTelemetryStartType;

    std::shared_ptr<QMContent> m_selectedContent;
    std::shared_ptr<CRVNVideoPlayerAssetItem> m_currentPlayerAsset;
    bool m_userInitiatedContentRequest = false;
    // The countdown's choice while the post-rolls played: it starts when the break is over.
    std::shared_ptr<QMContent> m_choiceAfterBreak;
    int m_videoBingeCount = 0;
    bool m_endslateAppearedAutomatically = false;
    bool m_isUserAuthenticated = false;
    std::vector<std::shared_ptr<QMContent>> m_extraCollection;
    std::vector<std::shared_ptr<QMContent>> m_featuredCollection;
    std::shared_ptr<CRVNVideoOnDemandSlateHeader> m_slateHeader;
    std::shared_ptr<ui::View> m_minimizedVideoContainer;
    std::shared_ptr<ui::Button> m_videoContainerButton;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::LayoutConstraint> m_playerViewMaximizedWidthConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_playerViewMaximizedHeightConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_playerViewMinimizedWidthConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_playerViewMinimizedHeightConstraint;
    std::vector<fnd::NotificationToken> m_authObservers;
};
