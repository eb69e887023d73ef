/*
 * Builds a row's shared views once, then refills them for each item the row shows. setContent
 * reads the date text, lock flag, thumbnail and resume progress from the item, while m_locked
 * keeps the lock flag for the sign-in update that follows. That update decides whether a locked
 * item's badge is visible, so it has to come after setContent. Between two items prepareForReuse
 * empties the bar, the picture and the text.
 */
#include "show/CRVNShowListVideoCell.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMContent.h"
#include "content/QMVisualAsset.h"
#include "feed/QMFeedItemVideoInfoView.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/graphics/Image.h"
#include "show/CRVNShowLayout.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNViewAdditions.h"
#include "util/ImageView+CRVNDownloadManager.h"

CRVNShowListVideoCell::CRVNShowListVideoCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
}

const fnd::DateFormatter& CRVNShowListVideoCell::airDateFormatter()
{
    static const fnd::DateFormatter formatter(kAirDateFormat);
    return formatter;
}

std::shared_ptr<ui::Label> CRVNShowListVideoCell::makeTitleLabel(const std::optional<gfx::Font>& font)
{
    auto label = ui::Label::create();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (font)
        label->setFont(*font);
    label->setTextColor(titleColor());
    label->setTextAlignment(gfx::TextAlignment::Left);
    return label;
}

void CRVNShowListVideoCell::loadContent()
{
    setBackgroundColor(gfx::Color::clear());

    m_thumbnailImageView = ui::ImageView::create();
    m_thumbnailImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Aspect fill lets a picture that is not 16:9 spill over the view's edges, so the clipping on
    // the next line is needed to keep it inside the thumbnail.
    m_thumbnailImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_thumbnailImageView->setClipsToBounds(true);

    m_playImageView = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kPlayImageName));
    m_playImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    setupDropShadow(m_playImageView->layer());

    m_separator = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kSeparatorImageName));
    m_separator->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_extraInfo = ui::Label::create();
    m_extraInfo->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (auto font = CRVNAppFonts::showListExtraInfo())
        m_extraInfo->setFont(*font);
    m_extraInfo->setTextColor(extraInfoColor());

    m_lockView = CRVNLockView::create(CRVNLockViewStyleGrey, true);
    m_lockView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The badge starts invisible and only showLockView can raise its alpha, so nothing flashes
    // before the sign-in state is known.
    m_lockView->setAlpha(0);

    m_progressView = std::make_shared<ui::ProgressView>();
    m_progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_progressView->setProgress(0, false);
    m_progressView->setProgressTintColor(resumeTintColor());

    // Later subviews are drawn over earlier ones: the play glyph and the resume bar must follow
    // the thumbnail they lie on.
    addSubview(m_thumbnailImageView);
    addSubview(m_playImageView);
    addSubview(m_separator);
    addSubview(m_extraInfo);
    addSubview(m_lockView);
    addSubview(m_progressView);
}

void CRVNShowListVideoCell::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    using show_layout::fixed;
    using show_layout::pin;
    using ui::LayoutConstraint;
    auto row = shared_from_this();
    const LayoutConstraint::ViewMap views { { "imageView", m_thumbnailImageView }, { "separator", m_separator }, { "item", m_thumbnailImageView } };
    addConstraint(pin(m_thumbnailImageView, Attribute::Left, row, Attribute::Left, 1, kRowMargin));
    // The cast drops any fraction, so the width constant has to stay a whole number of points for
    // this format.
    addConstraints(LayoutConstraint::constraintsWithVisualFormat(fnd::format("H:[item(==%d)]", static_cast<int>(kThumbnailWidth)), 0, {}, views));
    auto aspect = pin(m_thumbnailImageView, Attribute::Height, m_thumbnailImageView, Attribute::Width, kThumbnailAspectRatio);
    // One below the required priority, so the ratio gives way when the row's height disagrees. The
    // ratio asks for 120 x 0.5625 = 67.5 points, but in a 91 point row the vertical chain below
    // leaves 91 - 10 - 10 - 1 = 70 for the thumbnail, and the chain wins without a conflict.
    aspect->setPriority(999);
    addConstraint(aspect);
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|-(10)-[imageView]-(10)-[separator]|", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat(
        fnd::format("H:|-%d-[separator]-%d-|", static_cast<int>(kRowMargin), static_cast<int>(kRowMargin)), 0, {}, views));
    addConstraint(fixed(m_separator, Attribute::Height, kSeparatorHeight));

    addConstraint(pin(m_playImageView, Attribute::CenterX, m_thumbnailImageView, Attribute::CenterX));
    addConstraint(pin(m_playImageView, Attribute::CenterY, m_thumbnailImageView, Attribute::CenterY));

    addConstraint(pin(m_extraInfo, Attribute::Left, m_thumbnailImageView, Attribute::Right, 1, kRowMargin));

    // The negative constant lifts the badge 1.5 points above the middle of the text line, and the
    // badge follows that line wherever a subclass places it.
    addConstraint(pin(m_lockView, Attribute::CenterY, m_extraInfo, Attribute::CenterY, 1, -kLockViewCenterOffset));
    // Kept in a member because setContent changes its constant for each item.
    m_lockViewLeftConstraint = pin(m_lockView, Attribute::Left, m_extraInfo, Attribute::Right, 1, kLockViewGap);
    addConstraint(m_lockViewLeftConstraint);

    addConstraint(pin(m_progressView, Attribute::Left, m_thumbnailImageView, Attribute::Left));
    addConstraint(pin(m_progressView, Attribute::Right, m_thumbnailImageView, Attribute::Right));
    addConstraint(pin(m_progressView, Attribute::Bottom, m_thumbnailImageView, Attribute::Bottom, 1, -kProgressBottomInset));
    addConstraint(fixed(m_progressView, Attribute::Height, kProgressHeight));
}

void CRVNShowListVideoCell::setContent(const std::shared_ptr<QMContent>& content)
{
    // The date, rating and lock flag come from the item for a movie or a video, from an episode's
    // video, from the item's own access level for a show or a collection (no date, no rating); any
    // other kind has neither and is drawn unlocked.
    const std::string text = QMFeedItemVideoInfoView::airDateTextForContent(content.get(), airDateFormatter());
    m_extraInfo->setText(text);
    // With no text the 18 point gap is dropped, so the badge starts where the text would have
    // begun instead of floating to its right.
    m_lockViewLeftConstraint->setConstant(text.empty() ? 0 : kLockViewGap);

    // The flag has to be stored before updateLockView hands it on. An unlocked item hides the
    // badge at once; a locked one leaves the alpha as it was until
    // updateLockViewForUserAuthenticated settles it.
    m_locked = QMFeedItemVideoInfoView::isContentLocked(content.get());
    updateLockView();
    if (!m_locked)
        hideLockView();

    // Shows and collections get no play glyph. A null item fails this test, so its row keeps the
    // glyph.
    const bool opensPage = content && (content->contentType() == QMContentType::Show || content->contentType() == QMContentType::Collection);
    m_playImageView->setHidden(opensPage);

    loadAssetForContent(content);
    updateVideoProgress(content);
    setNeedsLayout();
}

void CRVNShowListVideoCell::updateLockViewForUserAuthenticated(bool authenticated)
{
    if (authenticated)
        hideLockView();
    else
        showLockView();
}

// The row's setLocked changes only the flag; this call is what carries it to the badge.
void CRVNShowListVideoCell::updateLockView() { m_lockView->setLocked(m_locked); }

// Consults the flag as well, so calling this for an unlocked item keeps the badge hidden even when
// the viewer is signed out.
void CRVNShowListVideoCell::showLockView() { m_lockView->setAlpha(m_locked ? 1 : 0); }

void CRVNShowListVideoCell::hideLockView() { m_lockView->setAlpha(0); }

void CRVNShowListVideoCell::loadAssetForContent(const std::shared_ptr<QMContent>& content)
{
    const gfx::Size container { kThumbnailWidth, kThumbnailWidth * kThumbnailAspectRatio };
    std::optional<fnd::URL> url;
    if (content && content->contentType() == QMContentType::Collection) {
        if (const auto& feature = content->featureImage())
            url = feature->assetURLForContainerSize(container);
        // Tests the URL and not the feature image, so the poster also steps in when a feature
        // image exists but yields no URL for this size.
        if (!url && content->poster_phone())
            url = content->poster_phone()->assetURLForContainerSize(container);
    } else if (content && content->thumbnail()) {
        url = content->thumbnail()->assetURLForContainerSize(container);
    }
    // Without a URL the view is cleared, also of a picture still on its way.
    crvn_image_view::useCachedImage(m_thumbnailImageView, url, nullptr);
}

void CRVNShowListVideoCell::updateVideoProgress(const std::shared_ptr<QMContent>& content)
{
    const auto videoId = QMFeedItemVideoInfoView::videoIdForContent(content.get());
    // A missing id and an empty one are treated alike, and the store is not asked for either.
    if (!videoId || videoId->empty()) {
        m_progressView->setProgressTintColor(resumeTintColor());
        m_progressView->setProgress(0, false);
        return;
    }
    auto& store = m_resumeDataManager ? *m_resumeDataManager : CRVNVideoOnDemandResumeDataManager::sharedManager();
    const auto record = store.resumeDataForVideoOnDemandResumeDataWithVideoId(*videoId);
    if (!record)
        return;
    // Checked before the times, so a finished video fills the bar whatever resume time its record
    // holds.
    if (record->finishedWatching()) {
        m_progressView->setProgressTintColor(finishedTintColor());
        m_progressView->setProgress(1.0f, false);
        return;
    }
    m_progressView->setProgressTintColor(resumeTintColor());
    // Absent times count as 0, and the total is tested before dividing. A video stopped at 300 of
    // 1200 gives 0.25; a record without a total gives an empty bar.
    const auto total = static_cast<float>(record->totalTime().value_or(0));
    const auto resume = static_cast<float>(record->resumeTime().value_or(0));
    m_progressView->setProgress(total > 0 ? resume / total : 0, false);
}

void CRVNShowListVideoCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    // updateVideoProgress leaves the bar untouched for a video without a resume record, so a
    // recycled row has to start from 0 or it would show the previous item's progress.
    m_progressView->setProgress(0, false);
    // Passing no URL also drops a download still under way, which could otherwise put the previous
    // item's picture into the recycled row.
    crvn_image_view::useCachedImage(m_thumbnailImageView, std::nullopt, nullptr);
    m_extraInfo->setText({});
}
