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

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRVNVideoOnDemandSlateHeader;
class CRVNVideoPlayerAssetItem;
class CRVNVideoTrackData;
class QMContent;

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
                                          public ui::CollectionViewDelegateFlowLayout {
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
    // Sign-in, then play the current video.
    virtual void authAndPlayVideo();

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

    // --- Rows (filled by the end slate) ---
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

protected:
    void setupViews();
    void setupConstraints();
    void observeAuthentication();
    void setCurrentPlayerAsset(std::shared_ptr<CRVNVideoPlayerAssetItem> asset) { m_currentPlayerAsset = std::move(asset); }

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
    int m_videoBingeCount = 0;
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
