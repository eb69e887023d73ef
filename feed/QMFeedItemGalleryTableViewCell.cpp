/*
 * Shows a gallery as a card, a square photo on one half and the texts on the other, and keeps card
 * and gallery agreed on the selected photo. Loading fills parallel lists of URLs and captions and
 * shows the selected photo. A tap hands those lists to the delegate and records which gallery was
 * opened; updateThumbnailPhotoWithIndex later uses that record to give the index to the right
 * gallery, even if the card was reused meanwhile. The rules depend on the photo's side, so a
 * change of side rebuilds them.
 */
#include "feed/QMFeedItemGalleryTableViewCell.h"

#include "content/QMGallery.h"
#include "content/QMGalleryItem.h"
#include "content/QMVisualAsset.h"
#include "feed/CRVNFeedModalType.h"
#include "feed/QMFeedTweetViews.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <algorithm>
#include <cstdio>

namespace {

using Attribute = ui::LayoutAttribute;
using Relation = ui::LayoutRelation;

// Reads as view.attribute = other.otherAttribute * multiplier + constant. The constant comes
// before the multiplier here, the reverse of the call inside, because most rules need no
// multiplier.
std::shared_ptr<ui::LayoutConstraint> galleryCardRule(const std::shared_ptr<ui::View>& view, Attribute attribute,
    const std::shared_ptr<ui::View>& other, Attribute otherAttribute, double constant, double multiplier = 1, Relation relation = Relation::Equal)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, relation, other, otherAttribute, multiplier, constant);
}

// Every gallery card alive: the overlay hands a presenting object back type-erased, and only these
// may be told the page's last photo.
std::vector<QMFeedItemGalleryTableViewCell*>& liveGalleryCards()
{
    // The pointers own nothing: the constructor adds a card and the destructor takes it out. There
    // is no lock, so cards have to be created, looked up and destroyed on one thread.
    static std::vector<QMFeedItemGalleryTableViewCell*> cards;
    return cards;
}

} // namespace

QMFeedItemGalleryTableViewCell::QMFeedItemGalleryTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), kDefaultHeightMultiplier)
{
    liveGalleryCards().push_back(this);
    setFeedType(CRVNFeedModalTypeGallery);
    m_downloadURL.reset();
    // A new cell has the default alignment, so these first rules put the photo on the left;
    // rebuildConstraintsForAlignmentType changes that later.
    setupView();
}

QMFeedItemGalleryTableViewCell::~QMFeedItemGalleryTableViewCell()
{
    // An entry left behind would dangle, and a later object at the same address could be taken for
    // this card.
    std::erase(liveGalleryCards(), this);
}

std::shared_ptr<QMFeedItemGalleryTableViewCell> QMFeedItemGalleryTableViewCell::createWithGallery(const std::shared_ptr<QMGallery>& gallery)
{
    auto cell = std::make_shared<QMFeedItemGalleryTableViewCell>(ui::TableViewCellStyle::Default, kReuseIdentifier);
    cell->loadContentWithGallery(gallery);
    return cell;
}

std::shared_ptr<QMFeedItemGalleryTableViewCell> QMFeedItemGalleryTableViewCell::galleryCardForPresentingObject(const std::shared_ptr<void>& presentingObject)
{
    if (!presentingObject)
        return nullptr;
    // The address is only compared, not read through, so an object of any type may come in; one
    // that matches no card gives null.
    const void* object = presentingObject.get();
    for (auto* card : liveGalleryCards()) {
        // The object may have been handed over as any of the card's bases.
        const bool same = object == static_cast<const void*>(card) || object == static_cast<const void*>(static_cast<QMFeedItemTableViewCell*>(card))
            || object == static_cast<const void*>(static_cast<ui::TableViewCell*>(card))
            || object == static_cast<const void*>(static_cast<ui::View*>(card));
        // The aliasing constructor points at the card but shares ownership with the object passed
        // in, so the card lives as long as the result is held.
        if (same)
            return std::shared_ptr<QMFeedItemGalleryTableViewCell>(presentingObject, card);
    }
    return nullptr;
}

void QMFeedItemGalleryTableViewCell::setupView()
{
    const gfx::Color dark = gfx::Color::rgb255(37, 37, 37);
    // A hidden view still takes part in layout: this one draws nothing and marks the photo's half,
    // so that the texts can align to its inner edge.
    m_halfSizeContainer = ui::View::create();
    m_halfSizeContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_halfSizeContainer->setHidden(true);
    m_photoBackgroundImageView = makeTweetImageView(kPhotoBackgroundImageName);
    m_photoContainer = ui::View::create();
    m_photoContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_photoContainer->setClipsToBounds(true);
    m_photoImageView = makeTweetImageView(nullptr);
    // Fills the square and overflows it along the photo's longer side, which the container clips.
    // A 300 x 200 photo in a square of 100 is drawn 150 x 100 and loses 25 points at each end.
    m_photoImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_photoImageView->setAccessibilityIdentifier("galleryThumbnail");
    m_titleLabel = makeTweetLabel("AvenirLTPro-Black", 13, dark);
    m_titleLabel->setNumberOfLines(0);
    m_descriptionLabel = makeTweetLabel("AvenirLTPro-Book", 12, dark);
    m_descriptionLabel->setNumberOfLines(0);
    m_descriptionLabel->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);

    const auto& card = cellContainer();
    // The order is the drawing order, so the background image lies beneath the photo. The views
    // must be in the card before setupConstraints(), as the rules link them to it and to each
    // other.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_halfSizeContainer, m_photoBackgroundImageView, m_photoContainer,
             m_titleLabel, m_descriptionLabel })
        card->addSubview(view);
    m_photoContainer->addSubview(m_photoImageView);
    setupConstraints();
}

bool QMFeedItemGalleryTableViewCell::photoOnTheRight() const
{
    return feedItemType() == QMFeedItemAlignmentTypePhotoRight;
}

void QMFeedItemGalleryTableViewCell::setupConstraints()
{
    setupHalfSizeContainerConstraints();
    setupPhotoContainerConstraints();
    setupTitleLabelConstraints();
    setupPhotoConstraintsForImageView();
    setupDescriptionConstraints();
}

void QMFeedItemGalleryTableViewCell::setupHalfSizeContainerConstraints()
{
    const auto& card = cellContainer();
    const auto& half = m_halfSizeContainer;
    card->addConstraint(galleryCardRule(half, Attribute::Width, card, Attribute::Width, 0, 0.5));
    card->addConstraint(galleryCardRule(half, Attribute::Height, card, Attribute::Height, 0));
    card->addConstraint(galleryCardRule(half, Attribute::CenterY, card, Attribute::CenterY, 0));
    // On a card 300 points wide this half covers 150 to 300 with the photo on the right, and 0 to
    // 150 otherwise.
    const auto edge = photoOnTheRight() ? Attribute::Right : Attribute::Left;
    card->addConstraint(galleryCardRule(half, edge, card, edge, 0));
}

void QMFeedItemGalleryTableViewCell::setupPhotoContainerConstraints()
{
    const auto& card = cellContainer();
    const auto& frame = m_photoBackgroundImageView;
    card->addConstraint(galleryCardRule(frame, Attribute::Width, card, Attribute::Width, 0, kFrameWidthMultiplier));
    // Height follows the frame's own width, so it stays square whatever the card's height.
    card->addConstraint(galleryCardRule(frame, Attribute::Height, frame, Attribute::Width, 0));
    card->addConstraint(galleryCardRule(frame, Attribute::CenterY, card, Attribute::CenterY, 0));
    // A positive constant moves an edge to the right, hence the opposite signs for the same
    // overhang on either side.
    if (photoOnTheRight())
        card->addConstraint(galleryCardRule(frame, Attribute::Right, card, Attribute::Right, kFrameOverhang));
    else
        card->addConstraint(galleryCardRule(frame, Attribute::Left, card, Attribute::Left, -kFrameOverhang));

    const auto& square = m_photoContainer;
    // The square hangs on the frame alone, so it follows to either side without a test of its own.
    card->addConstraint(galleryCardRule(square, Attribute::Width, frame, Attribute::Width, 0, kPhotoSquareMultiplier));
    card->addConstraint(galleryCardRule(square, Attribute::Height, square, Attribute::Width, 0));
    card->addConstraint(galleryCardRule(square, Attribute::CenterX, frame, Attribute::CenterX, 0));
    card->addConstraint(galleryCardRule(square, Attribute::CenterY, frame, Attribute::CenterY, 0));
}

void QMFeedItemGalleryTableViewCell::setupTitleLabelConstraints()
{
    const auto& card = cellContainer();
    const auto& title = m_titleLabel;
    card->addConstraint(galleryCardRule(title, Attribute::Top, card, Attribute::Top, kTitleTop));
    // The title takes the half without the photo, inset from the card's outer edge and from the
    // middle.
    if (photoOnTheRight()) {
        card->addConstraint(galleryCardRule(title, Attribute::Left, card, Attribute::Left, kTextInset));
        card->addConstraint(galleryCardRule(title, Attribute::Right, m_halfSizeContainer, Attribute::Left, -kTextInset));
    } else {
        card->addConstraint(galleryCardRule(title, Attribute::Left, m_halfSizeContainer, Attribute::Right, kTextInset));
        card->addConstraint(galleryCardRule(title, Attribute::Right, card, Attribute::Right, -kTextInset));
    }
}

void QMFeedItemGalleryTableViewCell::setupPhotoConstraintsForImageView()
{
    const auto& square = m_photoContainer;
    // These rules sit on the photo container, not the card, which is why a rebuild has to clear
    // both views.
    for (auto edge : { Attribute::Left, Attribute::Right, Attribute::Top, Attribute::Bottom })
        square->addConstraint(galleryCardRule(m_photoImageView, edge, square, edge, 0));
}

void QMFeedItemGalleryTableViewCell::setupDescriptionConstraints()
{
    const auto& card = cellContainer();
    const ui::LayoutConstraint::ViewMap views { { "titleLabel", m_titleLabel }, { "descriptionLabel", m_descriptionLabel },
        { "halfSizeContainer", m_halfSizeContainer } };
    const int inset = static_cast<int>(kTextInset);
    // Both buffers hold their text even with the widest int: 34 characters plus at most 11 for the
    // vertical format, 44 plus at most 22 for either horizontal one.
    char vertical[64], horizontal[96];
    std::snprintf(vertical, sizeof vertical, "V:[titleLabel]-%d-[descriptionLabel]", static_cast<int>(kDescriptionSpacing));
    if (photoOnTheRight())
        std::snprintf(horizontal, sizeof horizontal, "H:|-%d-[descriptionLabel]-%d-[halfSizeContainer]", inset, inset);
    else
        std::snprintf(horizontal, sizeof horizontal, "H:[halfSizeContainer]-%d-[descriptionLabel]-%d-|", inset, inset);
    card->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(vertical, 0, {}, views));
    card->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(horizontal, 0, {}, views));
    // Only an upper limit: a short description keeps its own height, while a long one stops
    // kTitleTop above the card's bottom and ends in an ellipsis.
    card->addConstraint(galleryCardRule(m_descriptionLabel, Attribute::Bottom, card, Attribute::Bottom, -kTitleTop, 1, Relation::LessThanOrEqual));
}

void QMFeedItemGalleryTableViewCell::rebuildConstraintsForAlignmentType(long alignment)
{
    // The type must be stored first, since the setup methods read the side from it through
    // photoOnTheRight().
    setFeedItemType(alignment);
    const auto& card = cellContainer();
    // Copied, because removal changes the list being walked. Every rule held by the card goes, so
    // whatever it needs has to come back from setupConstraints().
    card->removeConstraints(std::vector(card->constraints()));
    m_photoContainer->removeConstraints(std::vector(m_photoContainer->constraints()));
    setupConstraints();
    setNeedsLayout();
}

int QMFeedItemGalleryTableViewCell::photoIndexWithin(int index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge number. With three
    // photos 2 stays 2, while 3 and -1 become 0. An empty list gives 0 too, so callers check for
    // that before indexing.
    return index >= 0 && static_cast<size_t>(index) < m_photosURL.size() ? index : 0;
}

void QMFeedItemGalleryTableViewCell::loadContentWithGallery(const std::shared_ptr<QMGallery>& gallery)
{
    m_gallery = gallery;
    m_photosURL.clear();
    m_captions.clear();
    if (gallery) {
        // The screen's size, so that the thumbnail is the same file as the gallery page's photo.
        const gfx::Size screen = ui::Screen::mainScreen().bounds().size;
        for (const auto& item : gallery->photos()) {
            const auto& asset = item ? item->photo() : nullptr;
            // An item without a photo still gets an entry, so that one index fits the URLs, the
            // captions and the gallery's own photos.
            m_photosURL.push_back(asset ? asset->assetURLForContainerSize(screen) : std::nullopt);
            m_captions.push_back(item ? item->caption() : std::string());
        }
    }
    m_photoIndex = photoIndexWithin(gallery ? gallery->selectedIndex() : 0);
    m_downloadURL = m_photosURL.empty() ? std::nullopt : m_photosURL[static_cast<size_t>(m_photoIndex)];

    m_galleryTitle = gallery ? gallery->title() : std::string();
    m_titleLabel->setText(m_galleryTitle);
    gfx::ParagraphStyle style;
    style.lineSpacing = kDescriptionLineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    m_descriptionLabel->setAttributedText(gfx::AttributedString(gallery ? gallery->_description() : std::string(), attributes));
    showThumbnail();
    setNeedsLayout();
}

void QMFeedItemGalleryTableViewCell::showThumbnail()
{
    // Without a URL the thumbnail is cleared.
    crvn_image_view::useCachedImage(m_photoImageView, m_downloadURL, {});
}

void QMFeedItemGalleryTableViewCell::didSelectFeed()
{
    // A gallery without photos has no page to open.
    if (m_photosURL.empty())
        return;
    // A missing URL is sent as null and not skipped, which keeps the positions in line with the
    // captions and photoIndex.
    nlohmann::json urls = nlohmann::json::array();
    for (const auto& url : m_photosURL)
        urls.push_back(url ? nlohmann::json(url->absoluteString()) : nlohmann::json());
    setFeedContent({ { "title", m_galleryTitle }, { "photosURL", std::move(urls) },
        { "clipSideSize", static_cast<float>(m_photoContainer->frame().width()) }, { "photoIndex", m_photoIndex }, { "captions", m_captions } });
    auto delegate = delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::DidSelectCellWithContent);
    if (!delegate)
        return;
    // An empty optional means no opening is pending; a filled one names the gallery without
    // keeping it alive. It is set before the call, so it is in place even if the delegate answers
    // with an index at once.
    m_openedGallery = std::weak_ptr(m_gallery);
    delegate->didSelectCell(*this, indexPath(), feedContent(), feedType(), getModalReferencePoint());
}

gfx::Point QMFeedItemGalleryTableViewCell::getModalReferencePoint()
{
    auto container = feedContainer();
    auto target = container ? container->superview() : nullptr;
    if (!target)
        return { 0, 0 };
    // Bounds and not the frame, as the conversion starts from the image view's own coordinates.
    return m_photoImageView->convertPointToView(m_photoImageView->bounds().center(), target.get());
}

void QMFeedItemGalleryTableViewCell::updateThumbnailPhotoWithIndex(int index)
{
    // A page opened for another item than the card shows now: that item keeps the index, the card
    // stays as it is.
    if (auto openedFor = std::exchange(m_openedGallery, std::nullopt)) {
        // The exchange has already cleared the record, so one opening is matched with one update.
        // A gallery that no longer exists locks to null, and its index is dropped if the card now
        // shows another.
        auto opened = openedFor->lock();
        if (opened != m_gallery) {
            if (opened) {
                const int count = static_cast<int>(opened->photos().size());
                // The range is checked against the opened gallery's photos, since m_photosURL
                // belongs to the one shown now. If A was opened, the card now shows B and index 4
                // arrives, A keeps 4 and B is untouched.
                opened->setSelectedIndex(index >= 0 && index < count ? index : 0);
            }
            return;
        }
    }
    m_photoIndex = photoIndexWithin(index);
    // Stored in the gallery too, so the next load of the same item starts at this photo.
    if (m_gallery)
        m_gallery->setSelectedIndex(m_photoIndex);
    m_downloadURL = m_photosURL.empty() ? std::nullopt : m_photosURL[static_cast<size_t>(m_photoIndex)];
    showThumbnail();
}

void QMFeedItemGalleryTableViewCell::layoutSubviews()
{
    // The base goes first, and the label widths are read after it.
    QMFeedItemTableViewCell::layoutSubviews();
    // The texts wrap at the width the card gives them; only a new width asks for another pass.
    bool wrapped = false;
    for (const auto& label : { m_titleLabel, m_descriptionLabel }) {
        const double width = label->frame().width();
        // A width of 0 means the label is not laid out yet. The comparison also ends the
        // recursion: when the pass below comes back here with the same widths, nothing is set and
        // no further pass starts.
        if (width > 0 && label->preferredMaxLayoutWidth() != width) {
            label->setPreferredMaxLayoutWidth(width);
            wrapped = true;
        }
    }
    if (wrapped)
        layoutIfNeeded();
}

void QMFeedItemGalleryTableViewCell::prepareForReuse()
{
    QMFeedItemTableViewCell::prepareForReuse();
    // m_openedGallery is deliberately left alone: a page may still be open for the old item, and
    // its index must not land on the card's next one.
    m_gallery.reset();
    m_photosURL.clear();
    m_captions.clear();
    m_photoIndex = 0;
    m_downloadURL.reset();
    m_titleLabel->setText("");
    m_galleryTitle.clear();
    m_descriptionLabel->setAttributedText(gfx::AttributedString(""));
    // Through the cache, so that a thumbnail of the earlier item still on its way is dropped too.
    crvn_image_view::useCachedImage(m_photoImageView, std::nullopt, {});
    m_photoImageView->setImage(nullptr);
}
