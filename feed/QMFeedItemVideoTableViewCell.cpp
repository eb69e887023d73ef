/*
 * Builds the video card's views, loads an item into them and answers taps. The constructor creates
 * the views; the first load adds them to the card and ties them together with constraints, and
 * later loads reuse that layout. Each load hands the item to the overlay, then reads the resume
 * store for the bar and picks a picture. The resume step comes after the overlay's own update
 * because it may replace the overlay's plain date line with the minutes left. Reuse empties the
 * same views, so the next load starts with no item.
 */
#include "feed/QMFeedItemVideoTableViewCell.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMContent.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "util/CRVNViewAdditions.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <cmath>

namespace {

// A null item gives false, so a tap on an empty card falls through to the video id check and stops
// there.
bool opensContent(const QMContent* content)
{
    return content && (content->contentType() == QMContentType::Show || content->contentType() == QMContentType::Collection);
}

} // namespace

QMFeedItemVideoTableViewCell::QMFeedItemVideoTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), 0)
{
    setupView();
}

// Only the overlay gets its parent here, the plain container view. The image, icon, container and
// bar wait for setupConstraints().
void QMFeedItemVideoTableViewCell::setupView()
{
    setBackgroundColor(gfx::Color::clear());
    setClipsToBounds(true);
    // Read once, at construction: setupConstraints() picks the wide or the narrow layout from this
    // value, and a later change of screen size does not alter it.
    m_screenWidth = ui::Screen::mainScreen().bounds().size.width;

    m_videoImageView = ui::ImageView::create();
    m_videoImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_videoImageView->setBackgroundColor(gfx::Color::black());

    m_infoView = QMFeedItemVideoInfoView::create();
    m_infoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_infoView->setViolator(std::nullopt);

    m_playImageView = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kPlayImageName));
    m_playImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    setupDropShadow(m_playImageView->layer());

    m_infoContentView = std::make_shared<ui::View>();
    m_infoContentView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_progressView = std::make_shared<ui::ProgressView>();
    m_progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_progressView->setProgress(0, false);
    m_progressView->setProgressTintColor(resumeTintColor());

    m_infoContentView->addSubview(m_infoView);
}

// Must run only once per cell, as it adds subviews and constraints without removing earlier ones.
// loadContentWithContent() ensures this by checking whether the image view already has a parent.
void QMFeedItemVideoTableViewCell::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto& card = cellContainer();
    // The order of adding is the drawing order: the image goes in first so that the overlay, the
    // icon and the bar lie above it.
    card->addSubview(m_videoImageView);
    card->addSubview(m_infoContentView);
    card->addSubview(m_playImageView);
    card->addSubview(m_progressView);

    const LayoutConstraint::ViewMap views { { "item", m_videoImageView }, { "playImageView", m_playImageView },
        { "infoContentView", m_infoContentView }, { "infoView", m_infoView }, { "progressView", m_progressView } };
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[item]|", 0, {}, views));
    // Height is width times 0.5625, so a card 320 points wide gets an image 180 points high.
    auto aspect = LayoutConstraint::constraintWithItem(m_videoImageView, LayoutAttribute::Height, LayoutRelation::Equal, m_videoImageView,
        LayoutAttribute::Width, kImageAspectRatio, 0);
    // One below the required priority of 1000, so when the table imposes a slightly different row
    // height this rule yields instead of conflicting with the required ones.
    aspect->setPriority(999);
    card->addConstraint(aspect);
    for (auto attribute : { LayoutAttribute::CenterX, LayoutAttribute::CenterY })
        card->addConstraint(LayoutConstraint::constraintWithItem(m_playImageView, attribute, LayoutRelation::Equal, m_videoImageView, attribute, 1, 0));

    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[infoContentView]|", 0, {}, views));
    // A width of exactly 320 counts as narrow, since the test is strictly greater.
    const bool wideScreen = m_screenWidth > kNarrowScreenWidth;
    if (wideScreen) {
        // The overlay's container runs from the icon's lower edge to the bottom of the card, and
        // the bar is laid over it, ending one point above the card's edge.
        card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[playImageView][infoContentView]|", 0, {}, views));
        card->addConstraint(LayoutConstraint::constraintWithItem(m_progressView, LayoutAttribute::Bottom, LayoutRelation::Equal, card,
            LayoutAttribute::Bottom, 1, -1));
    } else {
        // Here the three are stacked: the container starts under the icon and ends 5 points above
        // the bar, which sits flush with the card's bottom. The bar therefore never covers the
        // overlay's text.
        card->addConstraints(LayoutConstraint::constraintsWithVisualFormat(
            fnd::format("V:[playImageView][infoContentView]-(%d)-[progressView]|", kNarrowScreenOverlayGap), 0, {}, views));
    }
    m_infoContentView->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[infoView]|", 0, {}, views));
    // Only the centre is fixed vertically, so the overlay keeps the height of its own content and
    // floats in the middle of the space below the icon.
    m_infoContentView->addConstraint(LayoutConstraint::constraintWithItem(m_infoView, LayoutAttribute::CenterY, LayoutRelation::Equal,
        m_infoContentView, LayoutAttribute::CenterY, 1, 0));
    card->addConstraint(LayoutConstraint::constraintWithItem(m_progressView, LayoutAttribute::Left, LayoutRelation::Equal, card,
        LayoutAttribute::Left, 1, 0));
    card->addConstraint(LayoutConstraint::constraintWithItem(m_progressView, LayoutAttribute::Right, LayoutRelation::Equal, card,
        LayoutAttribute::Right, 1, 0));
    m_progressView->addConstraint(LayoutConstraint::constraintWithItem(m_progressView, LayoutAttribute::Height, LayoutRelation::Equal,
        nullptr, LayoutAttribute::NotAnAttribute, 1, kProgressHeight));
}

void QMFeedItemVideoTableViewCell::loadContentWithContent(const std::shared_ptr<QMContent>& content)
{
    // The card's views join it once the cell is shared (the card itself joins then).
    if (!m_videoImageView->superview())
        setupConstraints();
    m_content = content;
    // The overlay must hold the item before the two calls below, which work from it. loadContent()
    // also forgets the previous resume state, so it has to come before updateVideoProgress() sets
    // a new one.
    m_infoView->setContent(content);
    m_playImageView->setHidden(opensContent(content.get()));
    m_infoView->loadContent();
    m_infoView->updateViewData();
    updateVideoProgress();
    loadVisualAsset();
    setNeedsLayout();
}

// The overlay decides what the sign-in state means for the lock badge; the cell keeps no copy.
void QMFeedItemVideoTableViewCell::setIsUserAuthenticated(bool authenticated)
{
    m_infoView->setIsUserAuthenticated(authenticated);
}

void QMFeedItemVideoTableViewCell::setViolator(std::optional<std::string> violator)
{
    // Copied before the argument is moved into the overlay on the next line, as the moved-from
    // value can no longer be relied on.
    m_violator = violator;
    m_infoView->setViolator(std::move(violator));
    m_infoView->updateViewData();
}

// Sets the bar from the stored record and, for a partly watched video, tells the overlay how many
// minutes are left. Kinds that play no video get an empty bar.
void QMFeedItemVideoTableViewCell::updateVideoProgress()
{
    const auto videoId = QMFeedItemVideoInfoView::videoIdForContent(m_content.get());
    if (!videoId) {
        m_progressView->setProgressTintColor(resumeTintColor());
        m_progressView->setProgress(0, false);
        return;
    }
    auto& store = m_resumeDataManager ? *m_resumeDataManager : CRVNVideoOnDemandResumeDataManager::sharedManager();
    auto record = store.resumeDataForVideoOnDemandResumeDataWithVideoId(*videoId);
    if (!record)
        return;
    // Checked before any arithmetic: a finished video shows a full bar in its own colour and never
    // reaches the minutes-left call, so the overlay keeps its date line.
    if (record->finishedWatching()) {
        m_progressView->setProgressTintColor(finishedTintColor());
        m_progressView->setProgress(1.0f, false);
        return;
    }
    m_progressView->setProgressTintColor(resumeTintColor());
    const double total = record->totalTime().value_or(0);
    // A missing total was read as 0 above. Leaving here avoids a division by zero, and the negated
    // test also catches NaN.
    if (!(total > 0))
        return;
    const double resume = record->resumeTime().value_or(0);
    m_progressView->setProgress(static_cast<float>(resume) / static_cast<float>(total), false);
    // Both times lose their fractions first and the division rounds down: a total of 1500.9 and a
    // resume time of 600.5 seconds give 900 / 60, so 15 minutes. With less than a minute to go the
    // result is 0.
    const auto minutesLeft = (static_cast<long long>(total) - static_cast<long long>(resume)) / 60;
    m_infoView->updateViewForRemainingTime(static_cast<int>(minutesLeft));
}

// A collection uses its feature image, then its phone poster if that yields no address; other
// kinds use only the thumbnail. The view's current size is passed along to choose the feature
// image or thumbnail.
void QMFeedItemVideoTableViewCell::loadVisualAsset()
{
    const gfx::Size size = m_videoImageView->bounds().size;
    std::optional<fnd::URL> url;
    if (m_content && m_content->contentType() == QMContentType::Collection) {
        if (const auto& feature = m_content->featureImage())
            url = feature->assetURLForContainerSize(size);
        if (!url && m_content->poster_phone())
            url = m_content->poster_phone()->imageURL();
    } else if (m_content && m_content->thumbnail()) {
        url = m_content->thumbnail()->assetURLForContainerSize(size);
    }
    if (url) {
        crvn_image_view::useCachedImage(m_videoImageView, url);
    } else {
        // The view forgets the previous item's picture, also one still on its way.
        crvn_image_view::useCachedImage(m_videoImageView, std::nullopt);
        m_videoImageView->setImage(nullptr);
    }
}

// Shows and collections are handed over as whole items; the rest are reduced to a video id, and a
// missing or empty id ends the tap silently.
void QMFeedItemVideoTableViewCell::didSelectFeed()
{
    using Operation = CRVNFeedTableViewCellDelegate::Operation;
    fnd::logMessage("Did select video cell");
    if (opensContent(m_content.get())) {
        if (auto delegate = delegateAnswering(Operation::CellRequestedToHandleContent))
            delegate->cellRequestedToHandleContent(m_content);
        return;
    }
    const auto videoId = QMFeedItemVideoInfoView::videoIdForContent(m_content.get());
    if (!videoId || videoId->empty())
        return;
    if (auto delegate = delegateAnswering(Operation::CellRequestedToPlayVideoWithId))
        delegate->cellRequestedToPlayVideoWithId(*videoId);
}

void QMFeedItemVideoTableViewCell::prepareForReuse()
{
    // The base's reuse step still drops a selection waiting for its timer: it would report the
    // new item.
    QMFeedItemTableViewCell::prepareForReuse();
    // Cleared along with the overlay's item before updateViewData() below, so that the overlay is
    // redrawn from no item rather than the old one.
    m_content = nullptr;
    m_progressView->setProgress(0, false);
    m_videoImageView->setImage(nullptr);
    m_infoView->setContent(nullptr);
    // Stays hidden until the next load decides from the new item's kind.
    m_playImageView->setHidden(true);
    m_infoView->updateViewData();
}
