// The video card of the show page's LATEST tab: a 16:9 image with a play icon, the overlay that
// names the item (QMFeedItemVideoInfoView), and a thin bar of how far the viewer has watched, read
// from the resume store each time the item is loaded. A tap plays the item's video, or opens the
// show or collection.
#pragma once

#include "feed/QMFeedItemTableViewCell.h"
#include "feed/QMFeedItemVideoInfoView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressView.h"

class CRVNVideoOnDemandResumeDataManager;

class QMFeedItemVideoTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kVideoCell";
    static constexpr const char* kPlayImageName = "Episode-PlayButton";
    static constexpr double kImageAspectRatio = 0.5625;
    static constexpr double kProgressHeight = 4;
    // On screens this wide or narrower the overlay ends this far above the bar.
    static constexpr double kNarrowScreenWidth = 320;
    static constexpr int kNarrowScreenOverlayGap = 5;
    static gfx::Color resumeTintColor() { return gfx::Color::rgb255(0, 171, 142); }
    static gfx::Color finishedTintColor() { return gfx::Color::rgb255(18, 151, 229); }

    QMFeedItemVideoTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "QMFeedItemVideoTableViewCell"; }
    long feedItemType() const override { return QMFeedItemAlignmentTypeFullWidth; }

    void loadContentWithContent(const std::shared_ptr<QMContent>& content);
    void setIsUserAuthenticated(bool authenticated) override;
    void didSelectFeed() override;
    void prepareForReuse() override;
    // Text for the violator line before the real one is worked out (shows nowhere once it is).
    void setViolator(std::optional<std::string> violator);

    // The resume store the bar reads (the shared one unless set).
    void setResumeDataManager(CRVNVideoOnDemandResumeDataManager* manager) { m_resumeDataManager = manager; }

    const std::shared_ptr<QMContent>& content() const { return m_content; }
    const std::shared_ptr<ui::ImageView>& videoImageView() const { return m_videoImageView; }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return m_playImageView; }
    const std::shared_ptr<ui::View>& infoContentView() const { return m_infoContentView; }
    const std::shared_ptr<QMFeedItemVideoInfoView>& infoView() const { return m_infoView; }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return m_progressView; }

private:
    void setupView();
    void setupConstraints();
    void updateVideoProgress();
    void loadVisualAsset();

    std::shared_ptr<ui::ImageView> m_videoImageView;
    std::shared_ptr<ui::ImageView> m_playImageView;
    std::shared_ptr<ui::View> m_infoContentView;
    std::shared_ptr<QMFeedItemVideoInfoView> m_infoView;
    std::shared_ptr<QMContent> m_content;
    std::shared_ptr<ui::ProgressView> m_progressView;
    std::optional<std::string> m_violator;
    double m_screenWidth = 0;
    CRVNVideoOnDemandResumeDataManager* m_resumeDataManager = nullptr;
};
