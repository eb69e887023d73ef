// The short-form card of the show page's feeds: a clip's picture (0.562 of the card's width high)
// with a play icon once the picture is shown, its title in upper case and its description; a tap
// plays the clip.
#pragma once

#include "feed/QMFeedItemTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class QMFeedItemShortFormTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kShortformCell";
    static constexpr const char* kPlayImageName = "Episode-PlayButton";
    static constexpr double kImageRatio = 0.562;
    static constexpr double kTextInset = 20;
    static constexpr double kDescriptionLineSpacing = 3;

    QMFeedItemShortFormTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "QMFeedItemShortFormTableViewCell"; }
    long feedItemType() const override { return QMFeedItemAlignmentTypeFullWidth; }

    void loadContentWithSFVideo(const std::shared_ptr<QMVideo>& video);
    void didSelectFeed() override;
    // Forgets the clip and empties the picture and texts (the play icon waits for the next picture).
    void prepareForReuse() override;

    const std::shared_ptr<QMVideo>& sfvideo() const { return m_sfvideo; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<ui::ImageView>& promoImageView() const { return m_promoImageView; }
    const std::shared_ptr<ui::ImageView>& playImageView() const { return m_playImageView; }
    const std::shared_ptr<ui::LayoutConstraint>& promoImageViewHeightConstraint() const { return m_promoImageViewHeightConstraint; }

private:
    void setupView();
    void setupConstraints();

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_descriptionLabel;
    std::shared_ptr<ui::ImageView> m_promoImageView;
    std::shared_ptr<ui::View> m_infoBackgroundView;
    std::shared_ptr<QMVideo> m_sfvideo;
    std::shared_ptr<ui::ImageView> m_playImageView;
    std::shared_ptr<ui::LayoutConstraint> m_promoImageViewHeightConstraint;
};
