// One item of an end-slate row: a 16:9 thumbnail with a play icon, a stack of texts at the lower left
// (the collection or show name, the season and episode, the rating with the lock badge beside it), a
// thin bar of how much the viewer has watched, and the countdown ring the row's first item shows while
// the next video counts down.
//
// The ring runs on its own repeating 1 s timer on the main run loop, one second ahead of the count,
// so it is full at the last second; the timer is a member and stops with the item.
//
// Main thread only. Items are made with create() (the row registers that as its item factory).
#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/CircularProgressView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ProgressView.h"
#include "signin/CRVNLockView.h"

#include <memory>
#include <optional>
#include <string>

class QMContent;
class QMVisualAsset;

class CRVNVideoOnDemandSlateFeaturedCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "FeaturedCell";
    static constexpr double kRingSide = 55;
    // The least room between the ring and the texts below it.
    static constexpr double kRingTextGap = 4;

    static std::shared_ptr<CRVNVideoOnDemandSlateFeaturedCell> create(const gfx::Rect& frame = {});

    std::string className() const override { return "CRVNVideoOnDemandSlateFeaturedCell"; }

    // Fills the item; a null content changes nothing. A title, when given, replaces the content's name
    // in the collection label (both shown in upper case).
    void updateContentWithContent(const std::shared_ptr<QMContent>& content, const std::optional<std::string>& title,
        bool isUserAuthenticated);
    // The thumbnail of the content, in the size that fits the thumbnail view: asked for at once when
    // the view has its size, otherwise by the layout that gives it one. A picture already asked
    // for at that size is not asked for again.
    void loadAssetForContent(const QMContent& content);
    // The watch progress of the content's video, from the resume store.
    void updateVideoProgress(const QMContent& content);

    // Shows the ring at `currentTime` of `maxTime` seconds and counts on by itself; a running ring
    // starts over.
    void beginTimerWithMaxTime(int maxTime, int currentTime);
    void cancelCountdownTimer();
    void showCountdown();
    void hideCountdown();

    void prepareForReuse() override;
    // The ring and the play icon are centred on the item; on an item too short to keep them clear of
    // the texts there, they rise to the middle of the picture above the texts, when it has room for
    // the ring.
    void layoutSubviews() override;

    const std::shared_ptr<ui::ImageView>& thumbnailImageView() const { return m_thumbnailImageView; }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return m_playImageView; }
    const std::shared_ptr<ui::Label>& collectionLabel() const { return m_collectionLabel; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& parentalRatingLabel() const { return m_parentalRatingLabel; }
    const std::shared_ptr<CRVNLockView>& lockView() const { return m_lockView; }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return m_progressView; }
    const std::shared_ptr<ui::CircularProgressView>& circularProgressBar() const { return m_circularProgressBar; }
    bool isCountingDown() const { return m_countdownTimer != nullptr; }
    int countdownMax() const { return m_countdownMax; }
    int time() const { return m_time; }

    using ui::CollectionViewCell::CollectionViewCell;
    ~CRVNVideoOnDemandSlateFeaturedCell() override;

private:
    void setupContent();
    bool hasThumbnailSize() const;
    void loadThumbnailAtItsSize();
    void updateCountdown();
    void stopTimer();

    std::shared_ptr<ui::ImageView> m_thumbnailImageView;
    // The picture the item shows, and the name its absence is logged with.
    std::shared_ptr<QMVisualAsset> m_thumbnail;
    std::string m_thumbnailContentName;
    std::shared_ptr<ui::ImageView> m_playImageView;
    std::shared_ptr<ui::Label> m_collectionLabel;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_parentalRatingLabel;
    std::shared_ptr<CRVNLockView> m_lockView;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::shared_ptr<ui::CircularProgressView> m_circularProgressBar;
    // The vertical centring of the ring and of the play icon on the item.
    std::shared_ptr<ui::LayoutConstraint> m_ringCenterYConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_playCenterYConstraint;
    std::shared_ptr<fnd::Timer> m_countdownTimer;
    int m_countdownMax = 0;
    int m_time = 0;
};
