/*
 * Shows a video card's caption as three centred rows: a violator line, the title, and the air date
 * with a lock badge beside it. The static methods derive the texts and the lock state from a
 * content item by its type, and the instance methods put them on the views. updateViewData writes
 * the plain texts; updateViewForRemainingTime then builds on them and turns the card into a resume
 * card. setIsUserAuthenticated decides whether the badge shows, and has to come after those calls
 * because it reads the resume flag they set.
 */
#include "feed/QMFeedItemVideoInfoView.h"

#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "home/CRVNHomeHeroInfoTitleView.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/TextValues.h"
#include "platform/ui/ViewAnimation.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDateUtil.h"
#include "util/CRVNViewAdditions.h"

#include <algorithm>

namespace {

// The video whose date, rating and numbers a card shows: the item itself for a movie or a video,
// an episode's video, nothing for other kinds.
const QMVideo* dateSourceOf(const QMContent* content)
{
    // The result is borrowed from the content and is valid only as long as the content keeps it.
    // It is null too when the object's class does not match its declared type or an episode has no
    // video, so callers test it.
    if (!content)
        return nullptr;
    switch (content->contentType()) {
    case QMContentType::Movie:
    case QMContentType::Video:
        return dynamic_cast<const QMVideo*>(content);
    case QMContentType::Episode:
        if (auto episode = dynamic_cast<const QMEpisode*>(content))
            return episode->video().get();
        return nullptr;
    default:
        return nullptr;
    }
}

// Tells the kinds whose lock state can matter from the rest, for which loadContent hides the
// badge.
bool isCardKind(const QMContent* content)
{
    if (!content)
        return false;
    switch (content->contentType()) {
    case QMContentType::Episode:
    case QMContentType::Video:
    case QMContentType::Movie:
    case QMContentType::Show:
    case QMContentType::Collection:
        return true;
    default:
        return false;
    }
}

std::string seasonEpisodeText(const QMVideo& video)
{
    // Numbers are not padded: season 2, episode 5 gives "S2E5". The casts make the arguments match
    // %lld whatever integer type the getters return.
    return fnd::format("S%lldE%lld", static_cast<long long>(video.season_num()), static_cast<long long>(video.num()));
}

} // namespace

std::shared_ptr<QMFeedItemVideoInfoView> QMFeedItemVideoInfoView::create()
{
    // The constraints name the views that setupView makes, so the two steps cannot be swapped.
    auto view = std::make_shared<QMFeedItemVideoInfoView>();
    view->setupView();
    view->setupConstraints();
    return view;
}

// MARK: - Kinds

std::optional<std::string> QMFeedItemVideoInfoView::videoIdForContent(const QMContent* content)
{
    // Shows and collections have no single video, so they give no id, and neither does an episode
    // without a video.
    const QMVideo* video = dateSourceOf(content);
    if (!video)
        return std::nullopt;
    return video->partner_api_id();
}

bool QMFeedItemVideoInfoView::isContentLocked(const QMContent* content)
{
    if (!content)
        return false;
    // An episode is locked by its video's access level, not by its show's; shows and collections
    // carry their own. Whenever the object or its video cannot be had, the answer is unlocked.
    switch (content->contentType()) {
    case QMContentType::Episode:
    case QMContentType::Video:
    case QMContentType::Movie: {
        const QMVideo* video = dateSourceOf(content);
        return video && fnd::boolValue(video->accessLevel());
    }
    case QMContentType::Show:
        if (auto show = dynamic_cast<const QMShow*>(content))
            return fnd::boolValue(show->accessLevel());
        return false;
    case QMContentType::Collection:
        if (auto collection = dynamic_cast<const QMCollection*>(content))
            return fnd::boolValue(collection->accessLevel());
        return false;
    default:
        return false;
    }
}

// For an episode of a show named Nova, season 2, number 5, the text is "NOVA - S2E5"; with season
// 0 it is "NOVA", without a show name "S2E5", and with neither it is empty. Movies, shows and
// collections give an empty text.
std::string QMFeedItemVideoInfoView::violatorTextForContent(const QMContent* content)
{
    if (!content)
        return {};
    if (content->contentType() == QMContentType::Episode) {
        auto episode = dynamic_cast<const QMEpisode*>(content);
        const QMVideo* video = dateSourceOf(content);
        // A season below 1 counts as no numbering, so "S0E5" never appears.
        const bool numbered = video && video->season_num() >= 1;
        const std::string showName = episode && episode->show() ? episode->show()->name() : std::string();
        if (!showName.empty()) {
            std::string line = CRVNHomeHeroInfoTitleView::uppercased(showName);
            if (numbered)
                line += " - " + seasonEpisodeText(*video);
            return line;
        }
        return numbered ? seasonEpisodeText(*video) : std::string();
    }
    if (content->contentType() == QMContentType::Video) {
        auto video = dynamic_cast<const QMVideo*>(content);
        // A plain video gets the numbers only when the feed marks it as an episode, and never a
        // show name, since none is read from it here.
        if (video && video->type_for_feed() == "Episode" && video->season_num() >= 1)
            return seasonEpisodeText(*video);
    }
    return {};
}

// Joins the date and the rating with " | " only when both exist: a date and TV-PG give "<date> |
// TV-PG", a rating alone gives "TV-PG". A date that cannot be read is left out, and content
// without a video gives an empty text.
std::string QMFeedItemVideoInfoView::airDateTextForContent(const QMContent* content, const fnd::DateFormatter& formatter)
{
    const QMVideo* video = dateSourceOf(content);
    if (!video)
        return {};
    std::string text;
    if (auto date = cmsDateValue(video->airDate()))
        text = formatter.stringFromDate(*date);
    if (!video->tvRating().empty()) {
        if (!text.empty())
            text += " | ";
        text += video->tvRating();
    }
    return text;
}

// MARK: - Building

void QMFeedItemVideoInfoView::setupView()
{
    m_airDateFormatter.setDateFormat(kAirDateFormat);

    m_contentView = std::make_shared<ui::View>();
    m_contentView->setBackgroundColor(gfx::Color::clear());
    m_contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_containerView = std::make_shared<ui::View>();
    m_containerView->setBackgroundColor(gfx::Color::clear());
    m_containerView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_violatorView = QMFeedItemVideoViolatorView::create(m_violator.value_or(std::string()));
    m_violatorView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_lockView = CRVNLockView::create(CRVNLockViewStyleWhite, true);
    m_lockView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The badge starts transparent, which matches the zero width setupLockViewConstraints gives
    // it: hidden and taking no room.
    m_lockView->setAlpha(0);

    m_descLabel = ui::Label::create();
    m_descLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_descLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_descLabel->setTextColor(gfx::Color::white(1));
    m_descLabel->setNumberOfLines(1);
    // The font look-up may give nothing; the label then keeps the font it was created with.
    if (auto font = CRVNAppFonts::showFeedVideoTitle())
        m_descLabel->setFont(*font);

    m_airDateLabel = ui::Label::create();
    m_airDateLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_airDateLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_airDateLabel->setTextColor(gfx::Color::white(1));
    if (auto font = CRVNAppFonts::showHeroViewExpiration())
        m_airDateLabel->setFont(*font);

    setupDropShadow(m_violatorView->layer());
    setupDropShadow(m_lockView->layer());
    setupDropShadow(m_descLabel->layer());
    setupDropShadow(m_airDateLabel->layer());

    m_contentView->addSubview(m_violatorView);
    m_contentView->addSubview(m_descLabel);
    m_contentView->addSubview(m_containerView);
    // The date and the badge share a container so that they can be centred as one unit, whatever
    // width the badge has.
    m_containerView->addSubview(m_airDateLabel);
    m_containerView->addSubview(m_lockView);
    addSubview(m_contentView);
}

void QMFeedItemVideoInfoView::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const LayoutConstraint::ViewMap views { { "contentView", m_contentView }, { "violatorView", m_violatorView },
        { "descLabel", m_descLabel }, { "containerView", m_containerView }, { "lockView", m_lockView } };
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[contentView]|", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[contentView]|", 0, {}, views));
    // The three rows and the last point fill the content view from top to bottom, so their heights
    // add up to its height. The parentheses let the format accept a negative spacing as well.
    m_contentView->addConstraints(LayoutConstraint::constraintsWithVisualFormat(
        fnd::format("V:|[violatorView]-(%d)-[descLabel]-(%d)-[containerView]-1-|", kViolatorSpacing, kViolatorSpacing), 0, {}, views));
    // A braced list needs one element type, hence the casts to the base view for the two views of
    // other classes.
    for (const std::shared_ptr<ui::View>& view : { std::static_pointer_cast<ui::View>(m_violatorView),
             std::static_pointer_cast<ui::View>(m_descLabel), m_containerView }) {
        m_contentView->addConstraint(LayoutConstraint::constraintWithItem(view, LayoutAttribute::CenterX, LayoutRelation::Equal,
            m_contentView, LayoutAttribute::CenterX, 1, 0));
    }
    m_contentView->addConstraint(LayoutConstraint::constraintWithItem(m_descLabel, LayoutAttribute::Width, LayoutRelation::Equal,
        m_contentView, LayoutAttribute::Width, kTitleWidthRatio, 0));
    // Date, gap and badge form a chain from the container's left edge to its right, which gives
    // the container its width. With a date 80 wide and the badge hidden, that is 80 + 0 + 0, so
    // the date is centred alone; a shown badge widens the container and moves the date left.
    m_containerView->addConstraint(LayoutConstraint::constraintWithItem(m_airDateLabel, LayoutAttribute::Left, LayoutRelation::Equal,
        m_containerView, LayoutAttribute::Left, 1, 0));
    m_containerView->addConstraint(LayoutConstraint::constraintWithItem(m_lockView, LayoutAttribute::Right, LayoutRelation::Equal,
        m_containerView, LayoutAttribute::Right, 1, 0));
    // The badge sets the row's height. Hiding it removes only its width, so the row stays as tall
    // and the title above does not shift.
    m_containerView->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[lockView]|", 0, {}, views));
    // The badge's centre lies 1 point above the date's.
    m_containerView->addConstraint(LayoutConstraint::constraintWithItem(m_lockView, LayoutAttribute::CenterY, LayoutRelation::Equal,
        m_airDateLabel, LayoutAttribute::CenterY, 1, -1));
    setupLockViewConstraints();
}

// Makes each of the two rules once and keeps it, so showLockView and hideLockView can call this
// freely. A width rule that showLockView has taken out is not put back here, because its pointer
// is still set.
void QMFeedItemVideoInfoView::setupLockViewConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    if (!m_lockViewWidthConstraint) {
        m_lockViewWidthConstraint = LayoutConstraint::constraintWithItem(m_lockView, LayoutAttribute::Width, LayoutRelation::Equal, nullptr,
            LayoutAttribute::NotAnAttribute, 1, 0);
        m_containerView->addConstraint(m_lockViewWidthConstraint);
    }
    if (!m_lockViewLeftConstraint) {
        m_lockViewLeftConstraint = LayoutConstraint::constraintWithItem(m_lockView, LayoutAttribute::Left, LayoutRelation::Equal,
            m_airDateLabel, LayoutAttribute::Right, 1, 0);
        m_containerView->addConstraint(m_lockViewLeftConstraint);
    }
}

bool QMFeedItemVideoInfoView::lockViewWidthConstraintInstalled() const
{
    const auto& installed = m_containerView->constraints();
    // Looks for the very same constraint object in the container's list, so the answer follows
    // what is installed and there is no separate flag to keep in step.
    return std::find(installed.begin(), installed.end(), m_lockViewWidthConstraint) != installed.end();
}

// MARK: - Content

void QMFeedItemVideoInfoView::loadContent()
{
    // Uses the stored violator text, while updateViewData derives one from the content; whichever
    // runs last decides the line.
    m_violatorView->updateViewDataWithViolatorText(m_violator.value_or(std::string()));
    m_canResumeWatching = false;
    // Sets only the badge's state. For the card kinds its visibility is left to
    // setIsUserAuthenticated; the other kinds have it hidden at once.
    m_lockView->setLocked(isContentLocked(m_content.get()));
    if (!isCardKind(m_content.get()))
        hideLockView();
}

// Overwrites both texts that updateViewForRemainingTime changes and clears its flag, which ends
// the resume state. The badge is not touched, so setIsUserAuthenticated has to follow for it to
// come back.
void QMFeedItemVideoInfoView::updateViewData()
{
    m_violatorView->updateViewDataWithViolatorText(violatorTextForContent(m_content.get()));
    m_canResumeWatching = false;
    updateDescriptionText();
    updateAirDateLabel();
}

void QMFeedItemVideoInfoView::updateDescriptionText()
{
    m_descLabel->setText(m_content ? CRVNHomeHeroInfoTitleView::uppercased(m_content->name()) : std::string());
}

void QMFeedItemVideoInfoView::updateAirDateLabel()
{
    m_airDateLabel->setText(airDateTextForContent(m_content.get(), m_airDateFormatter));
}

void QMFeedItemVideoInfoView::updateViewForRemainingTime(int minutes)
{
    // The prefix goes in front of the text the violator holds at this moment, so updateViewData
    // has to run before each call; a second call in a row would add the prefix twice.
    m_violatorView->updateViewDataWithViolatorText(fnd::format("%s %s", kResumeWatchingPrefix, m_violatorView->violatorText().c_str()));
    hideLockView();
    m_airDateLabel->setText(fnd::format("%d MINS LEFT", minutes));
    // Keeps the badge hidden when setIsUserAuthenticated runs later, since the row now shows the
    // time left: 12 minutes give "12 MINS LEFT".
    m_canResumeWatching = true;
}

// MARK: - Lock badge

void QMFeedItemVideoInfoView::setIsUserAuthenticated(bool authenticated)
{
    const bool locked = isContentLocked(m_content.get());
    m_lockView->setLocked(locked);
    // The badge shows in one case only: the user is not signed in, the content is locked and the
    // card is not a resume card. The lock state above is updated even when the badge stays hidden.
    if (authenticated || !locked || m_canResumeWatching)
        hideLockView();
    else
        showLockView();
}

void QMFeedItemVideoInfoView::showLockView()
{
    setupLockViewConstraints();
    // The gap parts the badge from the date, so it is opened only when there is date text.
    if (!m_airDateLabel->text().empty())
        m_lockViewLeftConstraint->setConstant(kLockGapAfterDate);
    // Without the zero-width rule the badge takes its own width; if the rule stayed, the badge
    // would fade in with no room.
    m_containerView->removeConstraint(m_lockViewWidthConstraint);
    fadeLockViewTo(1);
}

void QMFeedItemVideoInfoView::hideLockView()
{
    setupLockViewConstraints();
    // The gap and the width both go to 0, so the invisible badge does not push the date off
    // centre.
    m_lockViewLeftConstraint->setConstant(0);
    // Hiding may happen several times in a row, and the check keeps the same rule from being added
    // twice.
    if (!lockViewWidthConstraintInstalled())
        m_containerView->addConstraint(m_lockViewWidthConstraint);
    fadeLockViewTo(0);
}

void QMFeedItemVideoInfoView::fadeLockViewTo(double alpha)
{
    // The block holds the badge itself and not this view, so the fade does not depend on this view
    // still existing.
    auto lockView = m_lockView;
    ui::ViewAnimation::animateWithDuration(kLockFadeDuration, [lockView, alpha] { lockView->setAlpha(alpha); });
}
