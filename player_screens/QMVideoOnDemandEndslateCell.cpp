/*
 * Shows a titled horizontal strip of videos and can count down to playing the first one. The strip
 * asks the row for its items, which are filled from m_dataArray, and a tap or the end of the
 * countdown both lead into chooseItem(), which tells the delegate. The row's timer drives the text
 * beside the title, while the first item's ring runs on a timer of its own, so the row starts and
 * cancels both together. A non-null m_countdownTimer is what marks a countdown as running.
 */
#include "player_screens/QMVideoOnDemandEndslateCell.h"

#include "platform/foundation/Format.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "player_screens/CRVNVideoOnDemandSlateFeaturedCell.h"
#include "tracking/CRVNNielsenTracker.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>

std::string_view QMEndslateChoiceName(QMEndslateChoice choice)
{
    return choice == QMEndslateChoice::Tap ? "tap" : "countdown";
}

// The row registers itself as data source and delegate through shared_from_this(), so
// setupContent() must wait until make_shared has finished.
std::shared_ptr<QMVideoOnDemandEndslateCell> QMVideoOnDemandEndslateCell::create(const gfx::Rect& frame)
{
    auto row = std::make_shared<QMVideoOnDemandEndslateCell>(frame);
    row->setupContent();
    return row;
}

// Stops the repeating timer together with the row. This destructor can run in mid-countdown
// because the timer's callback holds the row weakly.
QMVideoOnDemandEndslateCell::~QMVideoOnDemandEndslateCell()
{
    if (m_countdownTimer)
        m_countdownTimer->invalidate();
}

void QMVideoOnDemandEndslateCell::setupContent()
{
    const auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, 13, 15);
    m_titleLabel = ui::Label::create();
    m_titleLabel->setTextColor(gfx::Color::whiteColor());
    m_timerLabel = ui::Label::create();
    m_timerLabel->setTextColor(gfx::Color::rgb255(9, 183, 194));
    for (const auto& label : { m_titleLabel, m_timerLabel }) {
        label->setNumberOfLines(1);
        if (font)
            label->setFont(*font);
    }
    m_timerLabel->setHidden(true);

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(kItemSpacing);
    layout->setMinimumInteritemSpacing(kItemSpacing);
    layout->setSectionInset({ 0, 0, 0, 0 });
    m_collectionView = ui::CollectionView::create({}, layout);
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->registerCellFactory(CRVNVideoOnDemandSlateFeaturedCell::kReuseIdentifier,
        [] { return CRVNVideoOnDemandSlateFeaturedCell::create(); });
    auto self = std::static_pointer_cast<QMVideoOnDemandEndslateCell>(shared_from_this());
    m_collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));

    const auto& content = contentView();
    content->addSubview(m_titleLabel);
    content->addSubview(m_timerLabel);
    content->addSubview(m_collectionView);
    m_time = 0;
    m_countdownItemRow = 0;
}

// The title takes its natural width, cut to the row's, and the timer text gets what is left. With
// a row 300 wide and a title 80 by 16, the timer starts at 80 plus the spacing and the strip at 16
// plus its own. The lower limits of 0 keep a small row from giving negative sizes.
void QMVideoOnDemandEndslateCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const auto area = bounds();
    const auto title = m_titleLabel->intrinsicContentSize();
    const double titleWidth = std::min(std::max(0.0, title.width), area.width());
    const double lineHeight = std::max(0.0, title.height);
    m_titleLabel->setFrame({ 0, 0, titleWidth, lineHeight });
    const double timerLeft = titleWidth + kTitleTimerSpacing;
    m_timerLabel->setFrame({ timerLeft, 0, std::max(0.0, area.width() - timerLeft), lineHeight });
    const double stripTop = lineHeight + kTitleStripSpacing;
    m_collectionView->setFrame({ 0, stripTop, area.width(), std::max(0.0, area.height() - stripTop) });
}

// Lays out at once because the timer label's position follows from the title's width; otherwise
// the two could overlap or stand apart until the next layout.
void QMVideoOnDemandEndslateCell::updateTitleText(const std::string& text)
{
    m_titleLabel->setText(text);
    setNeedsLayout();
    layoutIfNeeded();
}

// The strip reads m_dataArray when asked, so a changed array has to be in place before this call.
void QMVideoOnDemandEndslateCell::reloadData()
{
    m_timerLabel->setHidden(true);
    m_collectionView->reloadData();
}

int QMVideoOnDemandEndslateCell::collectionViewNumberOfItemsInSection(ui::CollectionView&, int)
{
    return static_cast<int>(m_dataArray.size());
}

std::shared_ptr<ui::CollectionViewCell> QMVideoOnDemandEndslateCell::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto item = std::static_pointer_cast<CRVNVideoOnDemandSlateFeaturedCell>(
        collectionView.dequeueReusableCellWithReuseIdentifier(CRVNVideoOnDemandSlateFeaturedCell::kReuseIdentifier, indexPath));
    // An index outside the array leaves the item unfilled instead of reading past the end.
    if (indexPath.item() >= 0 && indexPath.item() < static_cast<int>(m_dataArray.size()))
        item->updateContentWithContent(m_dataArray[indexPath.item()], m_itemsTitle, m_isUserAuthenticated);
    // A first item made again while counting shows the ring at the current second.
    if (m_countdownTimer && indexPath.item() == m_countdownItemRow)
        item->beginTimerWithMaxTime(m_countdownMax, m_time);
    return item;
}

// Items fill the strip's height at 16:9: a height of 180 gives a width of 320. The size therefore
// depends on the strip having its frame from layoutSubviews().
std::optional<gfx::Size> QMVideoOnDemandEndslateCell::collectionViewSizeForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath&)
{
    const double height = collectionView.frame().size.height;
    return gfx::Size { height * 16 / 9, height };
}

void QMVideoOnDemandEndslateCell::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    chooseItem(indexPath.item(), QMEndslateChoice::Tap);
}

// Common end of a tap and of the countdown. The delegate hears the announcement first and the
// content last; between them the countdown case dispatches the Nielsen end event, so that it
// precedes the handling of the next video. With a bad index or no delegate nothing happens, that
// event included.
void QMVideoOnDemandEndslateCell::chooseItem(int index, QMEndslateChoice choice)
{
    if (index < 0 || index >= static_cast<int>(m_dataArray.size()))
        return;
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // Copied out of the array before the delegate is called, so the content stays valid even if
    // the delegate changes the row's data.
    const auto content = m_dataArray[index];
    delegate->willRequestHandleContent(choice);
    if (choice == QMEndslateChoice::Countdown)
        CRVNNielsenTracker::sharedDispatcher().dispatchEndEvent();
    delegate->didRequestHandleContent(content);
}

// Ignored when there are no items or a countdown is running, so a repeated call does not start the
// count over. With 10 seconds the label goes from "IN 10S" to "IN 1S" at the ninth tick, and the
// tenth tick chooses the first item.
void QMVideoOnDemandEndslateCell::startCountdownTimer(long seconds)
{
    if (m_dataArray.empty() || m_countdownTimer)
        return;
    m_countdownItemRow = 0;
    m_countdownMax = static_cast<int>(seconds);
    m_time = 0;
    // The item counted down to is the first one: the strip goes back to it, wherever the viewer left it.
    m_collectionView->setContentOffset({ -m_collectionView->contentInset().left, -m_collectionView->contentInset().top });
    // After the jump back, the first item may have no cell yet; laying out now lets
    // cellForItemAtIndexPath() below find it and start its ring.
    m_collectionView->layoutIfNeeded();
    // A strong pointer here would form a cycle, the row owning the timer and the timer's callback
    // owning the row, and neither would be freed.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_countdownTimer = fnd::Timer::scheduledTimerWithTimeInterval(1.0, true, [weak](fnd::Timer&) {
        if (auto self = std::static_pointer_cast<QMVideoOnDemandEndslateCell>(weak.lock()))
            self->updateCountdown();
    });
    if (auto item = std::dynamic_pointer_cast<CRVNVideoOnDemandSlateFeaturedCell>(
            m_collectionView->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(0, 0))))
        item->beginTimerWithMaxTime(m_countdownMax, 0);
    m_timerLabel->setHidden(false);
    m_timerLabel->setText(fnd::format("IN %dS", m_countdownMax));
    // Saved before "UP NEXT" overwrites it, so that cancelCountdownTimer() can put it back.
    m_titleBeforeCountdown = m_titleLabel->text();
    updateTitleText("UP NEXT");
}

// Counts elapsed seconds upwards and shows the difference to the maximum. A maximum of 0 or less
// passes the test at the first tick, so the item is chosen after one second.
void QMVideoOnDemandEndslateCell::updateCountdown()
{
    m_time += 1;
    if (m_time < m_countdownMax) {
        m_timerLabel->setText(fnd::format("IN %dS", m_countdownMax - m_time));
        return;
    }
    // The timer stops before the item is chosen, so the delegate finds the countdown over and no
    // further tick can choose the item again.
    stopTimer();
    m_timerLabel->setHidden(true);
    chooseItem(m_countdownItemRow, QMEndslateChoice::Countdown);
}

// Undoes startCountdownTimer(): timer, label, title and the first item's ring. Without a running
// countdown it must return early, as there would be no saved title to restore. If the first item
// has no cell at the moment, the ring step is skipped.
void QMVideoOnDemandEndslateCell::cancelCountdownTimer()
{
    if (m_dataArray.empty() || !m_countdownTimer)
        return;
    stopTimer();
    m_timerLabel->setHidden(true);
    updateTitleText(m_titleBeforeCountdown);
    m_titleBeforeCountdown.clear();
    if (auto item = std::dynamic_pointer_cast<CRVNVideoOnDemandSlateFeaturedCell>(
            m_collectionView->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(0, 0))))
        item->cancelCountdownTimer();
}

// Clearing the pointer matters as much as invalidating the timer: startCountdownTimer() and the
// item factory method read a non-null pointer as a running countdown.
void QMVideoOnDemandEndslateCell::stopTimer()
{
    if (m_countdownTimer) {
        m_countdownTimer->invalidate();
        m_countdownTimer.reset();
    }
}

// Ends a countdown without choosing an item and clears the counters, so the old count cannot act
// on the row's next use. The data array and the delegate are left as they are; the next user
// assigns its own and calls reloadData().
void QMVideoOnDemandEndslateCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    m_timerLabel->setHidden(true);
    m_titleLabel->setText("");
    stopTimer();
    m_time = 0;
    m_countdownMax = 0;
    m_countdownItemRow = 0;
}
