/*
 * Builds and fills the featured item of the end slate: a picture with texts, a lock badge, a
 * watch-progress bar and a countdown ring around the play icon. create() builds the views and
 * constraints, updateContentWithContent fills them, and the following layout fetches the picture
 * at its drawn size and moves the ring clear of the texts. The picture and the layout depend on
 * each other through m_thumbnail: whichever of content and size comes later triggers the download.
 * The countdown runs on its own one-second timer and changes only the ring. prepareForReuse clears
 * what an update may leave untouched.
 */
#include "player_screens/CRVNVideoOnDemandSlateFeaturedCell.h"

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextValues.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNHelperFunctions.h"
#include "util/CRVNViewAdditions.h"
#include "util/ImageView+CRVNDownloadManager.h"
#include "util/CRVNTextCase.h"

#include <algorithm>
#include <optional>

namespace {

// Bar colour of a video still in progress; kFinishedTint replaces it once the video counts as
// watched, so each path that sets the bar also sets its tint.
const gfx::Color kProgressTint = gfx::Color::rgb255(0, 171, 142);
const gfx::Color kFinishedTint = gfx::Color::rgb255(18, 151, 229);
const gfx::Color kAccent = gfx::Color::rgb255(9, 183, 194);

std::shared_ptr<ui::Label> makeLabel(const std::optional<gfx::Font>& font, gfx::Color color)
{
    auto label = ui::Label::create();
    // The labels are placed by constraints alone; an autoresizing mask turned into constraints
    // would conflict with them.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextColor(color);
    // A font that could not be found leaves the label with its default one.
    if (font)
        label->setFont(*font);
    setupDropShadow(label->layer());
    return label;
}

// The promoted video of a show or collection.
std::shared_ptr<QMVideo> promotedVideoOf(const QMContent& content)
{
    // The result is null for other kinds of content and may also be null for a show without a
    // promoted video; the caller then falls back to the content itself.
    if (const auto* show = dynamic_cast<const QMShow*>(&content))
        return show->promoted_video();
    if (const auto* collection = dynamic_cast<const QMCollection*>(&content))
        return collection->promoted_video();
    return nullptr;
}

// "S%ld E%ld" for a video of an episode: one marked "Episode" for its feed, or one without a feed
// type that has a season.
std::optional<std::string> seasonEpisodeOfVideo(const QMVideo& video)
{
    // A feed type that is set and is not "Episode" rules the text out even when there is a season.
    // With an empty feed type, season 2 qualifies and season 0 does not.
    const bool episode = video.type_for_feed() == "Episode" || (video.type_for_feed().empty() && video.season_num() >= 1);
    if (!episode)
        return std::nullopt;
    // Season 2, number 5 gives "S2 E5". The casts make the arguments match %ld, whatever integer
    // type the getters return.
    return fnd::format("S%ld E%ld", static_cast<long>(video.season_num()), static_cast<long>(video.num()));
}

} // namespace

// Cells have to be made here: the constructor leaves the subviews unset, and the update, layout
// and countdown methods use them without checking. The shared_ptr is also needed for the timer's
// weak reference to the cell.
std::shared_ptr<CRVNVideoOnDemandSlateFeaturedCell> CRVNVideoOnDemandSlateFeaturedCell::create(const gfx::Rect& frame)
{
    auto cell = std::make_shared<CRVNVideoOnDemandSlateFeaturedCell>(frame);
    cell->setupContent();
    return cell;
}

// The repeating timer refers to the cell only weakly, so a cell can go away in the middle of a
// countdown; the timer is stopped here in that case.
CRVNVideoOnDemandSlateFeaturedCell::~CRVNVideoOnDemandSlateFeaturedCell()
{
    if (m_countdownTimer)
        m_countdownTimer->invalidate();
}

void CRVNVideoOnDemandSlateFeaturedCell::setupContent()
{
    using Attribute = ui::LayoutAttribute;
    using ui::LayoutConstraint;
    const bool tablet = isIPadDevice();
    const auto& content = contentView();

    setBackgroundColor(gfx::Color::clear());
    setClipsToBounds(true);

    m_thumbnailImageView = ui::ImageView::create();
    m_thumbnailImageView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_playImageView = ui::ImageView::create();
    m_playImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_playImageView->setImage(gfx::Image::imageNamed("Episode-PlayButton"));
    setupDropShadow(m_playImageView->layer());

    m_collectionLabel = makeLabel(CRVNAppFonts::videoOnDemandPlayerSlateCellCollectionText(), kAccent);
    m_titleLabel = makeLabel(CRVNAppFonts::videoOnDemandPlayerSlateCellTitleFirstText(), gfx::Color::whiteColor());
    m_parentalRatingLabel = makeLabel(CRVNAppFonts::videoOnDemandPlayerSlateCellParentalRatingText(), gfx::Color::whiteColor());

    m_lockView = CRVNLockView::create(CRVNLockViewStyleWhite, true);
    m_lockView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_progressView = std::make_shared<ui::ProgressView>();
    m_progressView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_progressView->setProgress(0);
    m_progressView->setProgressTintColor(kProgressTint);

    m_circularProgressBar = ui::CircularProgressView::create();
    m_circularProgressBar->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_circularProgressBar->setBackgroundColor(gfx::Color::clear());
    m_circularProgressBar->setProgressColor(kAccent);
    m_circularProgressBar->setProgressLineWidth(3);
    m_circularProgressBar->setProgressCapType(gfx::LineCap::Butt);
    m_circularProgressBar->setEmptyLineColor(gfx::Color::whiteColor().withAlpha(0.5));
    m_circularProgressBar->setEmptyLineWidth(3);
    m_circularProgressBar->setEmptyCapType(gfx::LineCap::Butt);
    m_circularProgressBar->setProgressAngle(100);
    m_circularProgressBar->setProgressRotationAngle(50);
    m_circularProgressBar->setInnerBackgroundColor(gfx::Color::black().withAlpha(0.25));
    // The ring stays hidden until a countdown starts; showCountdown and hideCountdown are what
    // toggle it.
    m_circularProgressBar->setHidden(true);

    // The order is the drawing order: the picture lies at the bottom and the play icon comes last,
    // above the ring's half-dark inner disc.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_thumbnailImageView, m_collectionLabel,
             m_titleLabel, m_parentalRatingLabel, m_lockView, m_progressView, m_circularProgressBar, m_playImageView })
        content->addSubview(view);

    // Ties a's attribute to b's plus the constant. Insets from a right edge are therefore
    // negative, as with the progress bar's -7.5.
    const auto pin = [](const std::shared_ptr<ui::View>& a, Attribute attributeA, const std::shared_ptr<ui::View>& b,
                         Attribute attributeB, double constant) {
        return LayoutConstraint::constraintWithItem(a, attributeA, ui::LayoutRelation::Equal, b, attributeB, 1, constant);
    };
    const LayoutConstraint::ViewMap views { { "thumbnailImageView", m_thumbnailImageView },
        { "collectionLabel", m_collectionLabel }, { "titleLabel", m_titleLabel },
        { "parentalRatingLabel", m_parentalRatingLabel }, { "progressView", m_progressView } };
    const LayoutConstraint::MetricMap metrics { { "ratingGap", tablet ? 9 : 4 } };
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    // The vertical chain is fixed to the bottom edge and has no link to the top, so longer content
    // pushes the texts upwards, towards the ring. layoutSubviews deals with that case.
    for (const char* format : { "H:|[thumbnailImageView]|", "V:|[thumbnailImageView]|",
             "V:[collectionLabel]-(3)-[titleLabel]-(3.5)-[parentalRatingLabel]-(ratingGap)-[progressView]-(7.5)-|" }) {
        auto made = LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views);
        constraints.insert(constraints.end(), made.begin(), made.end());
    }
    constraints.push_back(pin(m_playImageView, Attribute::CenterX, m_thumbnailImageView, Attribute::CenterX, 0));
    // Kept in a member, like the ring's constraint below, because layoutSubviews changes its
    // constant later.
    m_playCenterYConstraint = pin(m_playImageView, Attribute::CenterY, m_thumbnailImageView, Attribute::CenterY, 0);
    constraints.push_back(m_playCenterYConstraint);
    const double textLeft = tablet ? 20 : 12;
    for (const auto& label : { m_collectionLabel, m_titleLabel, m_parentalRatingLabel })
        constraints.push_back(pin(label, Attribute::Left, content, Attribute::Left, textLeft));
    constraints.push_back(pin(m_lockView, Attribute::Left, m_parentalRatingLabel, Attribute::Right, 9));
    constraints.push_back(pin(m_lockView, Attribute::CenterY, m_parentalRatingLabel, Attribute::CenterY, -1));
    constraints.push_back(pin(m_progressView, Attribute::Left, m_thumbnailImageView, Attribute::Left, 7.5));
    constraints.push_back(pin(m_progressView, Attribute::Right, m_thumbnailImageView, Attribute::Right, -7.5));
    constraints.push_back(LayoutConstraint::constraintWithItem(m_progressView, Attribute::Height, ui::LayoutRelation::Equal,
        nullptr, Attribute::NotAnAttribute, 1, 2.5));
    // The ring is a fixed square of kRingSide, the same value layoutSubviews uses to work out
    // whether it fits above the texts.
    for (const auto attribute : { Attribute::Width, Attribute::Height })
        constraints.push_back(LayoutConstraint::constraintWithItem(m_circularProgressBar, attribute, ui::LayoutRelation::Equal,
            nullptr, Attribute::NotAnAttribute, 1, kRingSide));
    constraints.push_back(pin(m_circularProgressBar, Attribute::CenterX, content, Attribute::CenterX, 0));
    // The picture fills the content view, so ring and play icon share a centre, and giving both
    // constraints the same constant keeps them concentric.
    m_ringCenterYConstraint = pin(m_circularProgressBar, Attribute::CenterY, content, Attribute::CenterY, 0);
    constraints.push_back(m_ringCenterYConstraint);
    content->addConstraints(constraints);
}

void CRVNVideoOnDemandSlateFeaturedCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const auto& content = contentView();
    // The subviews are laid out first, because the picture's size and the label frames read below
    // must belong to this pass.
    content->layoutIfNeeded();
    // The picture at the size the thumbnail is drawn (asked for once that size is known).
    if (m_thumbnail)
        loadThumbnailAtItsSize();
    // Where the shown texts begin (the stack hangs from the item's bottom, whatever the ring's place;
    // the lock badge sits on the rating's line).
    const double height = content->bounds().height();
    // Holds the smallest top edge among labels that have text. It stays empty when there are none,
    // and the ring is then centred.
    std::optional<double> textsTop;
    for (const auto& label : { m_collectionLabel, m_titleLabel, m_parentalRatingLabel })
        if (!label->text().empty())
            textsTop = std::min(textsTop.value_or(height), label->frame().origin.y);
    double offset = 0;
    if (textsTop) {
        const double room = *textsTop - kRingTextGap;
        // The ring moves only if, when centred, it would reach into the gap above the texts and if
        // the room can hold it at all. Say the height is 200, the ring 60 and the room 120: the
        // centred ring ends at 130, so the offset is 60 - 100 = -40 and the ring spans 30 to 90.
        // With less room than the ring's side it stays centred.
        if ((height + kRingSide) / 2 > room && room >= kRingSide)
            offset = room / 2 - height / 2;
    }
    // Most passes change nothing; returning here avoids a second layout of the content view.
    if (offset == m_ringCenterYConstraint->constant())
        return;
    m_ringCenterYConstraint->setConstant(offset);
    m_playCenterYConstraint->setConstant(offset);
    // Applies the new constants in the same pass, so the ring is not drawn at its old place first.
    content->layoutIfNeeded();
}

void CRVNVideoOnDemandSlateFeaturedCell::updateContentWithContent(const std::shared_ptr<QMContent>& content,
    const std::optional<std::string>& title, bool isUserAuthenticated)
{
    if (!content)
        return;
    const auto type = content->contentType();
    const bool showOrCollection = type == QMContentType::Show || type == QMContentType::Collection;
    // Only a show or collection can have a promoted video. When it does, lock, rating, picture and
    // progress come from that video, while the heading still names the show or collection.
    const auto promoted = showOrCollection ? promotedVideoOf(*content) : nullptr;

    // Locked is the starting assumption: content that matches no branch below, such as an episode
    // without a video, shows the locked badge and no rating.
    bool locked = true;
    std::string rating;
    if (promoted) {
        locked = fnd::boolValue(promoted->accessLevel());
        rating = promoted->tvRating();
    } else if (const auto* show = dynamic_cast<const QMShow*>(content.get())) {
        locked = fnd::boolValue(show->accessLevel());
    } else if (const auto* collection = dynamic_cast<const QMCollection*>(content.get())) {
        locked = fnd::boolValue(collection->accessLevel());
    } else if (const auto* video = dynamic_cast<const QMVideo*>(content.get()); video && (type == QMContentType::Movie || type == QMContentType::Video)) {
        locked = fnd::boolValue(video->accessLevel());
        rating = video->tvRating();
    } else if (const auto* episode = dynamic_cast<const QMEpisode*>(content.get()); episode && episode->video()) {
        locked = fnd::boolValue(episode->video()->accessLevel());
        rating = episode->video()->tvRating();
    }

    // A given title wins over the content's name even when it is an empty string, since only a
    // missing optional falls back.
    m_collectionLabel->setText(upperCasedString(title ? *title : content->name()));
    m_parentalRatingLabel->setText(rating);
    // An authenticated user sees no badge, whatever the access level; the locked state is still
    // set underneath.
    m_lockView->setHidden(isUserAuthenticated);
    m_lockView->setLocked(locked);

    std::optional<std::string> seasonEpisode;
    if (const auto* episode = dynamic_cast<const QMEpisode*>(content.get())) {
        // An episode takes its numbers from its video without the feed-type test that plain videos
        // go through; without a video it has no such text.
        if (episode->video())
            seasonEpisode = fnd::format("S%ld E%ld", static_cast<long>(episode->video()->season_num()),
                static_cast<long>(episode->video()->num()));
    } else if (const auto* video = dynamic_cast<const QMVideo*>(content.get())) {
        seasonEpisode = seasonEpisodeOfVideo(*video);
    }
    if (promoted) {
        // The promoted video's text replaces an earlier one only if it counts as an episode
        // itself.
        if (auto promotedText = seasonEpisodeOfVideo(*promoted))
            seasonEpisode = promotedText;
    }
    if (seasonEpisode)
        m_titleLabel->setText(*seasonEpisode);

    if (promoted) {
        m_playImageView->setHidden(false);
        loadAssetForContent(*promoted);
        updateVideoProgress(*promoted);
    } else {
        // A show or collection without a promoted video has nothing to play directly, so it gets
        // no play icon.
        m_playImageView->setHidden(showOrCollection);
        loadAssetForContent(*content);
        updateVideoProgress(*content);
    }
    // New texts may reach up to the ring.
    setNeedsLayout();
}

void CRVNVideoOnDemandSlateFeaturedCell::loadAssetForContent(const QMContent& content)
{
    // Compared before m_thumbnail is overwritten. The test is on the same asset object, so an
    // equal but separate object counts as new.
    const bool sameThumbnail = m_thumbnail && m_thumbnail == content.thumbnail();
    m_thumbnail = content.thumbnail();
    m_thumbnailContentName = content.name();
    if (!sameThumbnail && m_thumbnail && !hasThumbnailSize()) {
        // Not laid out yet: the picture is asked for once the layout gives it its size, and the
        // previous item's picture does not stay meanwhile.
        crvn_image_view::useCachedImage(m_thumbnailImageView, std::nullopt);
        m_thumbnailImageView->setImage(nullptr);
        setNeedsLayout();
        return;
    }
    // Also reached without a thumbnail, in which case the call clears the picture.
    loadThumbnailAtItsSize();
}

bool CRVNVideoOnDemandSlateFeaturedCell::hasThumbnailSize() const
{
    // Before the first layout the frame is empty, and a URL chosen for that size would be of no
    // use.
    const auto size = m_thumbnailImageView->frame().size;
    return size.width > 0 && size.height > 0;
}

void CRVNVideoOnDemandSlateFeaturedCell::loadThumbnailAtItsSize()
{
    std::optional<fnd::URL> url;
    if (m_thumbnail) {
        if (!hasThumbnailSize())
            return; // the layout asks again
        // The URL depends on the drawn size, so a cell laid out at another size may ask for a
        // different picture.
        url = m_thumbnail->assetURLForContainerSize(m_thumbnailImageView->frame().size);
    }
    // Covers both content without a thumbnail and a thumbnail that offers no URL for this size.
    if (!url) {
        fnd::logMessage(fnd::format("No thumbnail for: %@", m_thumbnailContentName));
        crvn_image_view::useCachedImage(m_thumbnailImageView, std::nullopt);
        m_thumbnailImageView->setImage(nullptr);
        // Dropping the asset keeps later layout passes from repeating the lookup and the log
        // message.
        m_thumbnail.reset();
        return;
    }
    // The picture already asked for (or shown) at this size is not asked for again.
    if (crvn_image_view::downloadURL(*m_thumbnailImageView) == url)
        return;
    crvn_image_view::useCachedImage(m_thumbnailImageView, url);
}

void CRVNVideoOnDemandSlateFeaturedCell::updateVideoProgress(const QMContent& content)
{
    std::string videoId;
    const auto type = content.contentType();
    // Shows and collections match neither branch, so their id stays empty and the bar is set to
    // zero; a promoted video is passed in by the caller in their place.
    if (type == QMContentType::Movie || type == QMContentType::Video) {
        if (const auto* video = dynamic_cast<const QMVideo*>(&content))
            videoId = video->partner_api_id();
    } else if (type == QMContentType::Episode) {
        if (const auto* episode = dynamic_cast<const QMEpisode*>(&content); episode && episode->video())
            videoId = episode->video()->partner_api_id();
    }
    if (videoId.empty()) {
        m_progressView->setProgressTintColor(kProgressTint);
        m_progressView->setProgress(0, false);
        return;
    }
    const auto record = CRVNVideoOnDemandResumeDataManager::sharedManager().resumeDataForVideoOnDemandResumeDataWithVideoId(videoId);
    if (!record)
        return;
    // A finished video fills the bar completely, whatever position is stored.
    if (record->finishedWatching()) {
        m_progressView->setProgressTintColor(kFinishedTint);
        m_progressView->setProgress(1, false);
        return;
    }
    m_progressView->setProgressTintColor(kProgressTint);
    const auto total = record->totalTime();
    // The check on the total prevents a division by zero. A resume time of 300 out of 1200 sets
    // the bar to 0.25, and a missing resume time counts as 0.
    if (total && *total > 0)
        m_progressView->setProgress(static_cast<float>(record->resumeTime().value_or(0)) / static_cast<float>(*total), false);
}

void CRVNVideoOnDemandSlateFeaturedCell::beginTimerWithMaxTime(int maxTime, int currentTime)
{
    // A countdown still running is ended first; otherwise two timers would both advance m_time and
    // the ring would run too fast.
    stopTimer();
    hideCountdown();
    m_countdownMax = maxTime;
    m_time = currentTime;
    // The cell owns the timer, so a strong reference in the timer's block would keep both alive in
    // a cycle.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_countdownTimer = fnd::Timer::scheduledTimerWithTimeInterval(1.0, true, [weak](fnd::Timer&) {
        if (auto self = std::static_pointer_cast<CRVNVideoOnDemandSlateFeaturedCell>(weak.lock()))
            self->updateCountdown();
    });
    m_circularProgressBar->setMaximumValue(maxTime);
    m_circularProgressBar->setValue(currentTime);
    showCountdown();
    // The value is first set without animation and then animated one step ahead, so the ring moves
    // during the first second instead of waiting for the first tick.
    m_circularProgressBar->setValue(currentTime + 1, fnd::fromSeconds(1.0));
}

void CRVNVideoOnDemandSlateFeaturedCell::updateCountdown()
{
    // m_time counts whole seconds passed, and the ring is always heading for the next one. With a
    // maximum of 10 from 0, the tick that makes it 9 animates to 10, and the next tick stops the
    // timer and hides the ring. Nothing here starts a video.
    m_time += 1;
    if (m_time < m_countdownMax) {
        m_circularProgressBar->setValue(m_time + 1, fnd::fromSeconds(1.0));
        return;
    }
    stopTimer();
    hideCountdown();
}

void CRVNVideoOnDemandSlateFeaturedCell::cancelCountdownTimer()
{
    // Without a running countdown there is nothing to undo, so repeated calls are harmless.
    if (!m_countdownTimer)
        return;
    stopTimer();
    hideCountdown();
}

void CRVNVideoOnDemandSlateFeaturedCell::stopTimer()
{
    if (m_countdownTimer) {
        m_countdownTimer->invalidate();
        // The pointer is cleared together with the invalidation, so a set m_countdownTimer means
        // that a countdown is running.
        m_countdownTimer.reset();
    }
}

void CRVNVideoOnDemandSlateFeaturedCell::showCountdown()
{
    m_circularProgressBar->setHidden(false);
}

void CRVNVideoOnDemandSlateFeaturedCell::hideCountdown()
{
    m_circularProgressBar->setHidden(true);
}

void CRVNVideoOnDemandSlateFeaturedCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    // Cleared here because an update writes this label only when there is a season and episode
    // text; the previous item's numbers would otherwise remain.
    m_titleLabel->setText("");
    m_progressView->setProgressTintColor(kProgressTint);
    // An update leaves the bar alone when the video has no resume record, so a reused cell has to
    // start from zero.
    m_progressView->setProgress(0, true);
    crvn_image_view::useCachedImage(m_thumbnailImageView, std::nullopt);
    m_thumbnailImageView->setImage(nullptr);
    // Released with the picture, so a layout before the next update does not fetch the old item's
    // image again.
    m_thumbnail.reset();
    // The countdown belongs to the previous item and must not go on over the next one.
    stopTimer();
    hideCountdown();
    m_time = 0;
    m_countdownMax = 0;
}
