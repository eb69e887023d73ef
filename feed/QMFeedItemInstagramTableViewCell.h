// The Instagram card of the show page's feeds: a photo-sharing post looked up by its id through the
// post service (CRVNInstagramService), shown as its photo filling one end of the card (the right on
// even rows, alignment 1; the left otherwise) beside the "Instagram" heading and the post's caption,
// with a brush stroke on the text side overlapping the photo by 2 points. Once the photo has loaded a
// tap opens the Instagram page (kind 2); before that, and after a failed look-up, a tap does nothing.
//
// Each configuration sends a new request; nothing is cached or cancelled. The reply's photo and the
// card's content are set as the reply arrives; the caption (line spacing 3) one turn of the main
// queue later. The card keeps the post id it asked for last and drops a reply, and a caption still
// queued, for any other id, so that a card reused while an earlier request runs never shows the
// earlier post. A failed request (or a post the service cannot read, such as one without a caption)
// is logged and leaves the card showing "Instagram" only.
//
// Main thread only; the service's callbacks arrive on it.
#pragma once

#include "feed/QMFeedItemTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>

class QMInstagram;

class QMFeedItemInstagramTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kInstagramCell";
    static constexpr double kHeightMultiplier = 0.46;
    static constexpr const char* kTitle = "Instagram";
    static constexpr const char* kContentTitle = "INSTAGRAM";
    // Every post's page gets the same example profile image and time text; the page keeps both hidden.
    static constexpr const char* kProfilePhotoImageName = "ShowFeedModule-InstagramThumbnaiExample.png";
    static constexpr const char* kTimePosted = "3 HOURS AGO";
    static constexpr const char* kInstagramIconImageName = "ShowFeed-InstagramIcon";
    static constexpr const char* kBrushStrokeLeftImageName = "ShowFeed-BrushStrokeLeft";
    static constexpr const char* kBrushStrokeRightImageName = "ShowFeed-BrushStrokeRight";
    static constexpr double kInset = 20;
    static constexpr double kStrokeOverlap = 2;
    static constexpr double kLogoSide = 14;
    static constexpr double kCaptionLineSpacing = 3;

    QMFeedItemInstagramTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    // initWithFeedItemInstagram: a card made for one post without a table.
    static std::shared_ptr<QMFeedItemInstagramTableViewCell> createWithFeedItemInstagram(const std::shared_ptr<QMInstagram>& instagram);

    std::string className() const override { return "QMFeedItemInstagramTableViewCell"; }

    // Asks the post service for the item's post (url_id) and shows it when it arrives.
    void loadContentWithFeedItemInstagram(const std::shared_ptr<QMInstagram>& instagram);
    // Stores the alignment, removes the constraints the layout step added and lays the card out again.
    void rebuildConstraintsForAlignmentType(long alignment);
    // Reports kind 2 with the card's content, once the photo is there.
    void didSelectFeed() override;
    // Back to "Instagram" with an empty caption, no photo and no content; forgets the post asked for.
    void prepareForReuse() override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<ui::ImageView>& photoView() const { return m_photoView; }
    const std::shared_ptr<ui::ImageView>& InstagramIconView() const { return m_InstagramIconView; }
    const std::shared_ptr<ui::ImageView>& brushStrokeLeft() const { return m_brushStrokeLeft; }
    const std::shared_ptr<ui::ImageView>& brushStrokeRight() const { return m_brushStrokeRight; }
    // The post whose reply the card waits for; nothing after a reuse.
    const std::optional<std::string>& requestedPostID() const { return m_requestedPostID; }

private:
    void setupView();
    void setupConstraints();
    void setupPhotoConstraints();
    void setupInstagramIconConstraints();
    void setupTitleLabelConstraints();
    void setupDescriptionConstraints();
    void setupConstraintsForBrushStroke(const std::shared_ptr<ui::ImageView>& stroke);
    void loadAndPresentContentWithFeedItemInstagram(const std::shared_ptr<QMInstagram>& instagram);
    void presentPost(const std::string& postID, const nlohmann::json& post);
    bool photoOnTheRight() const;

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_descriptionLabel;
    std::shared_ptr<ui::ImageView> m_photoView;
    std::shared_ptr<ui::ImageView> m_InstagramIconView;
    std::shared_ptr<ui::ImageView> m_brushStrokeLeft;
    std::shared_ptr<ui::ImageView> m_brushStrokeRight;
    std::optional<std::string> m_requestedPostID;
};
