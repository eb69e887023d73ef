/*
 * Shows one resume record as a list row whose panel slides left to uncover a remove area. Set-up
 * fills the labels, artwork and progress bar, picks the covered or uncovered state, and attaches a
 * pan to the panel and a tap to the remove area. Drags, edit mode and set-up all end in
 * moveMainSubview or a direct change of the panel's centre, measured from `m_originalCenter`,
 * which set-up and layout both refresh. Swipe progress and remove requests go to the weakly held
 * delegate. Reuse clears the content and detaches the recognizers, so a recycled row needs set-up
 * again before it responds to touch.
 */
#include "home/ResumeWatchingContentTableViewCell.h"

#include "content/QMContent.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"
#include "util/CRVNViewAdditions.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kThumbnailLeading = 15;
constexpr gfx::Size kThumbnailSize { 132, 74 };
constexpr double kThumbnailTop = 12;
constexpr double kProgressHeight = 4;
// 15 + 132 + 12 = 159. The 132 repeats kThumbnailSize.width, so a new thumbnail width has to be
// changed here too.
constexpr double kTextLeading = kThumbnailLeading + 132 + 12;
constexpr double kTextTrailing = 15;
constexpr double kSeparatorLeading = 15;
constexpr double kNameLabelFontSize = 9;
constexpr double kRemainingFontSize = 9;
constexpr double kEpisodeFontSize = 16;

// A named font that can't be had gives the system font of the same size, so callers never have to
// handle a missing face.
gfx::Font fontOrDefault(std::string_view name, double size)
{
    if (auto font = gfx::Font::fontWithName(name, size))
        return *font;
    return gfx::Font::systemFontOfSize(size);
}

// "S<season> E<episode> " in the heavy face, then the episode's name in the book face.
gfx::AttributedString episodeLine(const QMVideo* video)
{
    // Two 64-bit numbers take at most 20 characters each; with the four fixed characters and the
    // terminator that is 45, so nothing is cut off.
    char numbers[64];
    // Season 2, episode 5 gives "S2 E5 ", the trailing space parting it from the name. Without a
    // video the line reads "S0 E0 " and the name is empty.
    std::snprintf(numbers, sizeof numbers, "S%lld E%lld ", static_cast<long long>(video ? video->season_num() : 0),
        static_cast<long long>(video ? video->num() : 0));
    gfx::AttributedString line(numbers, gfx::TextAttributes::withFont(fontOrDefault(CRVNAppFonts::kAvenirLTProHeavy, kEpisodeFontSize)));
    line.append(video ? video->name() : std::string(),
        gfx::TextAttributes::withFont(fontOrDefault(CRVNAppFonts::kAvenirLTProBook, kEpisodeFontSize)));
    return line;
}

} // namespace

ResumeWatchingContentTableViewCell::ResumeWatchingContentTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    // The cell, its content view and the sliding panel share this colour; the panel has to be
    // opaque to hide the red area under it.
    const gfx::Color background = gfx::Color::rgb255(23, 23, 23);
    setBackgroundColor(background);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(background);

    m_removeView = std::make_shared<ui::View>(gfx::Rect { 0, 0, kRemoveWidth, kRowHeight });
    m_removeView->setBackgroundColor(gfx::Color::rgb255(204, 41, 54));
    m_removeView->setAccessibilityIdentifier(std::string(kRemoveIdentifier));
    auto removeTitle = ui::Label::create({ 0, 0, kRemoveWidth, kRowHeight });
    removeTitle->setText(std::string(kRemoveTitle));
    removeTitle->setFont(fontOrDefault(CRVNAppFonts::kAvenirLTProHeavy, 12));
    removeTitle->setTextColor(gfx::Color::whiteColor());
    removeTitle->setTextAlignment(gfx::TextAlignment::Center);
    // The title covers the whole remove area, so it must let touches through to m_removeView,
    // which carries the tap recognizer.
    removeTitle->setUserInteractionEnabled(false);
    m_removeView->addSubview(removeTitle);

    // The width is unknown until the first layout pass, which sets the panel's bounds and centre
    // from the content view.
    m_mainSubview = std::make_shared<ui::View>(gfx::Rect { 0, 0, 0, kRowHeight });
    m_mainSubview->setBackgroundColor(background);
    m_mainSubview->setAccessibilityIdentifier(std::string(kRowIdentifier));

    m_thumbnailImageView = std::make_shared<ui::ImageView>(gfx::Rect { { kThumbnailLeading, kThumbnailTop }, kThumbnailSize });
    m_thumbnailImageView->setBackgroundColor(gfx::Color::rgb255(40, 40, 40));
    m_thumbnailImageView->setClipsToBounds(true);
    // Top edge at 12 + 74 - 4 = 82, so the bar covers the last four points of the thumbnail. It is
    // added after the image view and therefore draws over it.
    m_progressView = std::make_shared<ui::ProgressView>(
        gfx::Rect { kThumbnailLeading, kThumbnailTop + kThumbnailSize.height - kProgressHeight, kThumbnailSize.width, kProgressHeight });
    m_progressView->setProgressTintColor(gfx::Color::rgb255(9, 183, 194));
    m_contentNameLabel = ui::Label::create();
    m_contentNameLabel->setTextColor(gfx::Color::rgb255(170, 170, 170));
    m_contentDescriptionLabel = ui::Label::create();
    m_contentDescriptionLabel->setTextColor(gfx::Color::whiteColor());
    m_contentDescriptionLabel->setNumberOfLines(2);
    m_contentDescriptionLabel->setFont(fontOrDefault(CRVNAppFonts::kAvenirLTProBook, 13));
    m_remainingTimeLabel = ui::Label::create();
    m_remainingTimeLabel->setTextColor(gfx::Color::rgb255(9, 183, 194));
    for (const auto& label : { m_contentNameLabel, m_contentDescriptionLabel, m_remainingTimeLabel }) {
        label->setBackgroundColor(gfx::Color::clear());
        label->setUserInteractionEnabled(false);
    }
    m_mainSubview->addSubview(m_thumbnailImageView);
    m_mainSubview->addSubview(m_progressView);
    m_mainSubview->addSubview(m_contentNameLabel);
    m_mainSubview->addSubview(m_contentDescriptionLabel);
    m_mainSubview->addSubview(m_remainingTimeLabel);

    m_separatorView = std::make_shared<ui::View>();
    m_separatorView->setBackgroundColor(gfx::Color::rgb255(58, 58, 58));
    m_separatorView->setUserInteractionEnabled(false);

    // The remove area lies under the sliding panel; the separator over both.
    contentView()->addSubview(m_removeView);
    contentView()->addSubview(m_mainSubview);
    contentView()->addSubview(m_separatorView);

    // What the layout file's awakening did.
    setupDropShadow(m_progressView->layer());
}

ResumeWatchingContentTableViewCell::~ResumeWatchingContentTableViewCell() = default;

// Works only once a shared_ptr owns the cell, so the constructor can't call it. That is why the
// recognizers, whose actions need a weak reference to the cell, are made at the first set-up.
std::shared_ptr<ResumeWatchingContentTableViewCell> ResumeWatchingContentTableViewCell::self()
{
    return std::static_pointer_cast<ResumeWatchingContentTableViewCell>(shared_from_this());
}

void ResumeWatchingContentTableViewCell::setupCellWithResumeData(const std::shared_ptr<CRVNVideoOnDemandResumeData>& resumeData, bool editable,
    bool withSeparator)
{
    // Leaves before anything is touched, so the row keeps whatever it showed and its recognizers
    // stay as they were.
    if (!resumeData || !resumeData->content())
        return;
    m_editable = editable;
    m_contentNameLabel->setFont(fontOrDefault(CRVNAppFonts::kAvenirLTProBlack, kNameLabelFontSize));
    m_remainingTimeLabel->setFont(fontOrDefault(CRVNAppFonts::kAvenirLTProHeavy, kRemainingFontSize));

    const auto& content = resumeData->content();
    std::shared_ptr<QMVisualAsset> artwork;
    // Stays false for content that is neither an episode nor a movie. Such a row keeps its current
    // texts and image, yet still gets its progress, separator, slide state and gestures below.
    bool described = false;
    if (content->contentType() == QMContentType::Episode) {
        // The cast is unchecked and relies on the content type matching the object's real class.
        // The show and the video may each be missing, and each is tested before use.
        const auto& episode = static_cast<const QMEpisode&>(*content);
        const auto& video = episode.video();
        m_contentNameLabel->setText(episode.show() ? upperCasedString(episode.show()->name()) : std::string());
        m_contentDescriptionLabel->setAttributedText(episodeLine(video.get()));
        artwork = video ? video->thumbnail() : nullptr;
        described = true;
    } else if (content->contentType() == QMContentType::Movie) {
        m_contentNameLabel->setText(upperCasedString(content->name()));
        m_contentDescriptionLabel->setText(content->_description());
        artwork = content->thumbnail();
        described = true;
    }
    if (described) {
        // Minutes left, dropping the fraction. Without a total above the resume time there is nothing
        // meaningful to count down, so the label stays empty rather than showing a negative count.
        const auto resumeSeconds = static_cast<long long>(resumeData->resumeTime().value_or(0));
        const auto& total = resumeData->totalTime();
        // Both times are cut to whole seconds before comparing, so equal seconds count as nothing
        // left.
        if (total && static_cast<long long>(*total) > resumeSeconds) {
            char text[48];
            // With a total of 3600 and a resume time of 1530 seconds, 2070 / 60 gives "34 MINS
            // LEFT". Under a minute left reads "0 MINS LEFT".
            std::snprintf(text, sizeof text, "%lld MINS LEFT", (static_cast<long long>(*total) - resumeSeconds) / 60);
            m_remainingTimeLabel->setText(text);
        } else {
            m_remainingTimeLabel->setText(std::string());
        }
        // The thumbnail's frame is fixed at construction and layout never changes it, so its size
        // can be used here before the row has been laid out.
        const auto url = artwork ? artwork->assetURLForContainerSize(m_thumbnailImageView->frame().size) : std::nullopt;
        crvn_image_view::useCachedImage(m_thumbnailImageView, url);
    }

    // A finished record shows an empty bar rather than a full one. Otherwise 1530 of 3600 seconds
    // gives 0.425. With no total, or a total of zero, nothing is divided and the bar keeps its
    // value, which prepareForReuse has reset to 0 on a recycled row.
    if (resumeData->finishedWatching())
        m_progressView->setProgress(0, false);
    else if (const auto& total = resumeData->totalTime(); total && *total > 0)
        m_progressView->setProgress(static_cast<float>(resumeData->resumeTime().value_or(0)) / static_cast<float>(*total), false);

    m_separatorView->setHidden(!withSeparator);
    // Taken from the cell's own centre, not the panel's, because a recycled row's panel may still
    // be slid aside. The next layout pass replaces it with the middle of the content view.
    m_originalCenter = { center().x, m_mainSubview->center().y };

    // Both moves are queued, and they read `m_originalCenter` when they run, so a layout pass in
    // between is taken into account.
    if (editable) {
        showRemoveButton();
        if (m_panRecognizer)
            m_panRecognizer->setEnabled(false);
    } else {
        hideRemoveButton();
        if (m_panRecognizer)
            m_panRecognizer->setEnabled(true);
    }

    if (!m_panRecognizer) {
        // The cell owns the recognizers and they own these actions; a strong reference here would
        // form a cycle and keep the cell alive for good.
        std::weak_ptr<ResumeWatchingContentTableViewCell> weak = self();
        m_panRecognizer = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
            if (auto cell = weak.lock())
                cell->dragCell(recognizer);
        });
        m_panRecognizer->setMinimumNumberOfTouches(1);
        m_panRecognizer->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self()));
        m_tapRecognizer = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
            if (auto cell = weak.lock())
                cell->removeItem(recognizer);
        });
        m_tapRecognizer->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self()));
    }
    // Reuse detaches the recognizers, while a second set-up without reuse finds them still in
    // place. Checking the view covers both cases and avoids adding one twice.
    if (m_panRecognizer->view() != m_mainSubview.get())
        m_mainSubview->addGestureRecognizer(m_panRecognizer);
    if (m_tapRecognizer->view() != m_removeView.get())
        m_removeView->addGestureRecognizer(m_tapRecognizer);
}

// The panel's position and the pan's enabled state are left alone here; the next set-up sets them
// from its `editable` argument.
void ResumeWatchingContentTableViewCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    m_thumbnailImageView->setImage(nullptr);
    m_contentNameLabel->setText(std::string());
    m_contentDescriptionLabel->setText(std::string());
    m_remainingTimeLabel->setText(std::string());
    // Needed because set-up leaves the bar untouched when a record has no total time, which would
    // otherwise show the previous row's progress.
    m_progressView->setProgress(0, false);
    m_editable = false;
    if (m_panRecognizer && m_panRecognizer->view())
        m_panRecognizer->view()->removeGestureRecognizer(*m_panRecognizer);
    if (m_tapRecognizer && m_tapRecognizer->view())
        m_tapRecognizer->view()->removeGestureRecognizer(*m_tapRecognizer);
}

void ResumeWatchingContentTableViewCell::makeCellEditable(bool editable)
{
    // Set before the animation starts, since the completion reads it. If a second call arrives
    // meanwhile, the earlier completion follows the newer state.
    m_editable = editable;
    layoutIfNeeded();
    std::weak_ptr<ResumeWatchingContentTableViewCell> weak = self();
    ui::ViewAnimation::animateWithDuration(kEditDuration, [weak, editable] {
        auto cell = weak.lock();
        if (!cell)
            return;
        cell->layoutIfNeeded();
        // The immediate variants are required here: the plain ones queue their move, which would
        // then run outside the animation block.
        if (editable)
            cell->showRemoveButtonWithAnimation();
        else
            cell->hideRemoveButtonWithAnimation();
    }, [weak](bool) {
        auto cell = weak.lock();
        if (cell && cell->m_panRecognizer)
            cell->m_panRecognizer->setEnabled(!cell->m_editable);
    });
}

// Places the panel relative to rest, not to where it is now, so repeated calls don't add up. With
// rest at x 160, uncovering puts the centre at 62 and covering puts it back at 160. The
// separator's gap changes in the same step.
void ResumeWatchingContentTableViewCell::moveMainSubview(bool uncovered)
{
    m_mainSubview->setCenter({ m_originalCenter.x - (uncovered ? kRemoveWidth : 0), m_originalCenter.y });
    m_separatorTrailingSpace = uncovered ? 0 : kSeparatorGap;
    placeSeparator();
}

void ResumeWatchingContentTableViewCell::showRemoveButton()
{
    // The cell may be gone by the time the queue runs, hence the weak reference.
    fnd::RunLoop::main().post([weak = std::weak_ptr(self())] {
        if (auto cell = weak.lock())
            cell->moveMainSubview(true);
    });
}

void ResumeWatchingContentTableViewCell::hideRemoveButton()
{
    fnd::RunLoop::main().post([weak = std::weak_ptr(self())] {
        if (auto cell = weak.lock())
            cell->moveMainSubview(false);
    });
}

void ResumeWatchingContentTableViewCell::showRemoveButtonWithAnimation() { moveMainSubview(true); }

void ResumeWatchingContentTableViewCell::hideRemoveButtonWithAnimation() { moveMainSubview(false); }

// Each handled step resets the pan's translation to zero, so `tx` is only the movement since the
// last one and `distance` is the total offset. With rest at 160, the centre at 130 and `tx` at
// -10, the distance is 40. Without the reset, earlier movement would be counted again.
void ResumeWatchingContentTableViewCell::dragCell(ui::GestureRecognizer& recognizer)
{
    auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
    const double tx = pan.translationInView(m_mainSubview.get()).x;
    // How far left of rest the move would take the panel.
    const double distance = m_originalCenter.x - (m_mainSubview->center().x + tx);
    const auto state = pan.state();
    if (state == ui::GestureRecognizerState::Changed) {
        // Both ends are included, so the panel can be dragged exactly to 0 or 98. panStarted goes
        // out on each such step, not just the first, so the delegate must accept repeats.
        if (distance >= 0 && distance <= kRemoveWidth) {
            auto moved = m_mainSubview->center();
            moved.x += tx;
            m_mainSubview->setCenter(moved);
            pan.setTranslation({ 0, 0 }, m_mainSubview.get());
            sendToDelegate(ResumeWatchingDelegate::Operation::panStarted);
        } else if (distance > kRemoveWidth) {
            // Past 98 the row counts as open while the finger is still down, and the delegate
            // hears panEnded. Dragging back into range sends panStarted again.
            showRemoveButton();
            pan.setTranslation({ 0, 0 }, m_mainSubview.get());
            m_editable = true;
            sendToDelegate(ResumeWatchingDelegate::Operation::panEnded);
        } else {
            hideRemoveButton();
            pan.setTranslation({ 0, 0 }, m_mainSubview.get());
            m_editable = false;
            sendToDelegate(ResumeWatchingDelegate::Operation::panEnded);
        }
    } else if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled) {
        std::weak_ptr<ResumeWatchingContentTableViewCell> weak = self();
        ui::ViewAnimation::animateWithDuration(kReleaseDuration, [this, distance] {
            // A cancelled drag is settled by the same rule as a release. The comparison is strict:
            // 50 points opens the row, exactly 49 closes it.
            if (distance > kOpenThreshold) {
                showRemoveButton();
                m_editable = true;
            } else {
                hideRemoveButton();
                m_editable = false;
            }
        }, [weak](bool) {
            // Reported from the completion, so the delegate hears of the end only when the release
            // animation is over.
            if (auto cell = weak.lock())
                cell->sendToDelegate(ResumeWatchingDelegate::Operation::panEnded);
        });
        pan.setTranslation({ 0, 0 }, m_mainSubview.get());
    }
}

bool ResumeWatchingContentTableViewCell::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer)
{
    // Only the swipe is restricted; the remove area's tap may always begin.
    if (&recognizer != m_panRecognizer.get())
        return true;
    const auto moved = m_panRecognizer->translationInView(nullptr);
    // A move of (12, -5) starts the swipe. An exact diagonal such as (5, 5) doesn't, which leaves
    // it to the list.
    return std::abs(moved.x) > std::abs(moved.y);
}

void ResumeWatchingContentTableViewCell::removeItem(ui::GestureRecognizer& recognizer)
{
    if (recognizer.state() != ui::GestureRecognizerState::Ended)
        return;
    // Calls the delegate directly instead of through sendToDelegate, which forwards only the two
    // pan operations and has no cell to pass on.
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(ResumeWatchingDelegate::Operation::removeCell))
        delegate->removeCell(*this);
}

void ResumeWatchingContentTableViewCell::sendToDelegate(ResumeWatchingDelegate::Operation operation)
{
    auto delegate = m_delegate.lock();
    if (!delegate || !delegate->answers(operation))
        return;
    if (operation == ResumeWatchingDelegate::Operation::panStarted)
        delegate->panStarted();
    else if (operation == ResumeWatchingDelegate::Operation::panEnded)
        delegate->panEnded();
}

void ResumeWatchingContentTableViewCell::placeSeparator()
{
    const auto area = contentView()->bounds();
    // At a width of 320 the line is 290 points long at rest and 305 while uncovered. The clamp
    // keeps the length from going negative while the cell has no width yet.
    m_separatorView->setFrame({ kSeparatorLeading, area.height() - 1, std::max(0.0, area.width() - kSeparatorLeading - m_separatorTrailingSpace), 1 });
}

void ResumeWatchingContentTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const auto area = contentView()->bounds();
    const double width = area.width();
    m_removeView->setFrame({ width - kRemoveWidth, 0, kRemoveWidth, area.height() });
    // The panel keeps how far it slid; a new width moves its resting place with it.
    const double slid = m_originalCenter.x - m_mainSubview->center().x;
    // Only the size is set here; the position follows through the centre, once the new resting
    // place is known.
    m_mainSubview->setBounds({ 0, 0, width, area.height() });
    const gfx::Point rest { width / 2, area.height() / 2 };
    // Must come after `slid` is worked out from the old resting place. A panel at 62 with rest at
    // 160 has slid 98; if the width grows to 480, rest becomes 240 and the panel goes to 142,
    // still fully uncovered.
    m_originalCenter = rest;
    m_mainSubview->setCenter({ rest.x - slid, rest.y });
    // 159 + 15 points are taken, so a 320-point row leaves 146 for text. Narrow or unsized rows
    // are held at zero.
    const double textWidth = std::max(0.0, width - kTextLeading - kTextTrailing);
    m_contentNameLabel->setFrame({ kTextLeading, 12, textWidth, 12 });
    m_contentDescriptionLabel->setFrame({ kTextLeading, 26, textWidth, 40 });
    m_remainingTimeLabel->setFrame({ kTextLeading, 70, textWidth, 12 });
    placeSeparator();
}
