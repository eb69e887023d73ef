// The gallery card of the show page's feeds: one photo of a gallery as a square thumbnail in a
// decorative frame at one end of the card (the right on even rows, alignment 1; the left
// otherwise, where the frame reaches 10 beyond the card's edge), with the gallery's title and
// description on the other side. The thumbnail shows the photo at the item's selectedIndex, asked
// for at the screen's size, so that it is the same image file as the gallery page's start photo.
//
// A tap opens the gallery page (kind 3) with the photos' URLs and captions, the side of the photo
// square and the current photo; when the page has closed it sends updateThumbnailPhotoWithIndex,
// and the card and the item take the page's last photo.
//
// Guards: a gallery without photos shows no thumbnail and a tap opens nothing; a selectedIndex
// outside the photos reads as 0; a photo without a URL keeps its place (null in the content's
// "photosURL") so that URLs and captions stay aligned; a page that closes after the card was reused
// for another item writes its index to the item it was opened for, never to the card's new one.
//
// Main thread only.
#pragma once

#include "content/QMGallery.h"
#include "feed/QMFeedItemTableViewCell.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMFeedItemGalleryTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kGalleryCell";
    static constexpr const char* kPhotoBackgroundImageName = "ShowFeed-GalleryPhotoBackground";
    static constexpr double kFrameWidthMultiplier = 0.55;
    static constexpr double kPhotoSquareMultiplier = 0.93;
    static constexpr double kFrameOverhang = 10;
    static constexpr double kTextInset = 20;
    static constexpr double kTitleTop = 22;
    static constexpr double kDescriptionSpacing = 6;
    static constexpr double kDescriptionLineSpacing = 3;

    QMFeedItemGalleryTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    ~QMFeedItemGalleryTableViewCell() override;
    // initWithGallery: a card made for one gallery without a table.
    static std::shared_ptr<QMFeedItemGalleryTableViewCell> createWithGallery(const std::shared_ptr<QMGallery>& gallery);
    // The gallery card that a presenting object (as the modal overlay hands it back) is, if it is one.
    static std::shared_ptr<QMFeedItemGalleryTableViewCell> galleryCardForPresentingObject(const std::shared_ptr<void>& presentingObject);

    std::string className() const override { return "QMFeedItemGalleryTableViewCell"; }

    void loadContentWithGallery(const std::shared_ptr<QMGallery>& gallery);
    // Stores the alignment, removes the rules of the card and of the photo square and lays the card
    // out again.
    void rebuildConstraintsForAlignmentType(long alignment);
    void didSelectFeed() override;
    // The centre of the photo, in the coordinates of the feed container's superview.
    gfx::Point getModalReferencePoint() override;
    // The page closed on `index`: the card shows that photo and the item keeps it.
    void updateThumbnailPhotoWithIndex(int index);
    void prepareForReuse() override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<ui::ImageView>& photoBackgroundImageView() const { return m_photoBackgroundImageView; }
    const std::shared_ptr<ui::View>& halfSizeContainer() const { return m_halfSizeContainer; }
    const std::shared_ptr<ui::ImageView>& photoImageView() const { return m_photoImageView; }
    const std::shared_ptr<ui::View>& photoContainer() const { return m_photoContainer; }
    const std::vector<std::optional<fnd::URL>>& photosURL() const { return m_photosURL; }
    const std::vector<std::string>& captions() const { return m_captions; }
    int photoIndex() const { return m_photoIndex; }
    const std::optional<fnd::URL>& downloadURL() const { return m_downloadURL; }
    const std::string& galleryTitle() const { return m_galleryTitle; }
    const std::shared_ptr<QMGallery>& gallery() const { return m_gallery; }

private:
    void setupView();
    void setupConstraints();
    void setupHalfSizeContainerConstraints();
    void setupPhotoContainerConstraints();
    void setupTitleLabelConstraints();
    void setupPhotoConstraintsForImageView();
    void setupDescriptionConstraints();
    bool photoOnTheRight() const;
    // The index within the photos, 0 for one outside them.
    int photoIndexWithin(int index) const;
    void showThumbnail();

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_descriptionLabel;
    std::shared_ptr<ui::ImageView> m_photoBackgroundImageView;
    std::shared_ptr<ui::View> m_halfSizeContainer;
    std::shared_ptr<ui::ImageView> m_photoImageView;
    std::shared_ptr<ui::View> m_photoContainer;
    std::vector<std::optional<fnd::URL>> m_photosURL;
    std::vector<std::string> m_captions;
    int m_photoIndex = 0;
    std::optional<fnd::URL> m_downloadURL;
    std::string m_galleryTitle;
    std::shared_ptr<QMGallery> m_gallery;
    // The item whose page the last tap opened (nothing before a tap), so that its closing index
    // reaches that item only.
    std::optional<std::weak_ptr<QMGallery>> m_openedGallery;
};
