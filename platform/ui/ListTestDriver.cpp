/*
 * Drives lists, text entry and web pages by sending touches to a window and then running the main
 * run loop, so that recognizers and animations react before the next step. Scrolling builds on
 * drag(): each pass measures how far the target still is, makes one drag, lets the list settle and
 * measures again. The row and item taps scroll first, look up the cell, and hand it to tapView(),
 * which refuses a point that another view would take. Failures travel back as false, with the
 * reason written once, where the failure is found. The steps block until done and keep no state
 * between calls.
 */
#include "platform/ui/ListTestDriver.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui::listdriver {

namespace {

// Returns false in every case, so a caller can report and leave in one statement. With a null
// `error` the reason is dropped.
bool fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// Time passes for the steps only here: timers, recognizers and animations get their turn while the
// main run loop runs.
void advance(double seconds)
{
    fnd::RunLoop::main().runFor(fnd::fromSeconds(seconds));
}

// Lets a deceleration or update animation finish (bounded).
void settle(ScrollView& scrollView)
{
    // The limits are counted in moves of 1/60 s: 600 of them give scrolling 10 seconds, and the 60
    // below give row updates one second. Running out of them is not reported; the caller simply
    // goes on.
    for (int i = 0; i < 600 && (scrollView.isDecelerating() || scrollView.isScrollAnimating()); ++i)
        advance(kMoveInterval);
    if (auto* table = dynamic_cast<TableView*>(&scrollView)) {
        for (int i = 0; i < 60 && table->isAnimatingUpdates(); ++i)
            advance(kMoveInterval);
    }
}

// The part of the view's bounds in sight through its ancestors, in window coordinates.
std::optional<gfx::Rect> visibleRectInWindow(const View& view)
{
    // An empty result means that nothing of the view can be touched, and the callers turn it into
    // a failure.
    if (!view.isVisibleInWindow())
        return {};
    gfx::Rect rect = view.frameInWindow();
    // The view's rectangle shrinks at each ancestor that clips, so a cell half under the edge of
    // its table keeps only the half in sight. A window cuts it whether or not it clips, since
    // nothing outside it can be touched. Ancestors that don't clip leave the rectangle as it is.
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        if (parent->clipsToBounds() || dynamic_cast<Window*>(parent.get()))
            rect = rect.intersection(parent->frameInWindow());
        if (rect.isEmpty())
            return {};
    }
    return rect;
}

} // namespace

namespace {

constexpr double kScrollDragDuration = 0.3;

// How far the finger goes in a scrolling drag of kScrollDragDuration to move the content `distance`
// points: the first 10 points only start the drag, and the move that crosses them is lost as well,
// so the finger goes one move further. The content then moves at least `distance` (a little more
// at most), so that every drag of the approach moves it, however small the rest.
// Watches a scroll towards a row: a list that moves but comes no nearer to the row in a few
// drags (its content is pulled back, or the row moves away as fast as the list) cannot reach it.
class ScrollProgress {
public:
    // Records the distance left after a drag; false once too many drags have not brought the row nearer.
    bool nearing(double distance)
    {
        // Each distance is compared with the best so far, not with the last one, and must beat it
        // by more than a point. From 100, a distance of 99.5 is no gain, but 98.9 is, so slow
        // progress still adds up, while swinging back and forth does not count.
        if (std::abs(distance) < m_nearest - 1) {
            m_nearest = std::abs(distance);
            m_dragsWithoutGain = 0;
            return true;
        }
        // The first call comes before any drag and counts as a gain, because the best distance
        // starts at infinity. False therefore comes after six drags in a row without one.
        return ++m_dragsWithoutGain < kDragsWithoutGain;
    }
    static constexpr int kDragsWithoutGain = 6;

private:
    double m_nearest = std::numeric_limits<double>::infinity();
    int m_dragsWithoutGain = 0;
};

double dragTravelFor(double distance)
{
    // Must give the same number of moves as `steps` in drag() for this duration, here 18. For a
    // distance of 160 the finger travels (160 + 10) * 18 / 17 = 180 points, 10 a move; less the
    // lost move and the 10 points that start the drag, 160 remain.
    double moves = std::ceil(kScrollDragDuration / kMoveInterval);
    return (distance + 10) * moves / (moves - 1);
}

} // namespace

bool drag(Window& window, gfx::Point from, gfx::Point to, double duration, double hold)
{
    int touch = window.beginTouch(from);
    // At least one move is made, so a duration of zero still carries the finger to `to` and the
    // division below has a divisor.
    int steps = std::max(1, static_cast<int>(std::ceil(duration / kMoveInterval)));
    for (int i = 1; i <= steps; ++i) {
        // Time passes before each move, so that the moves are spread over the duration instead of
        // arriving at one instant. At the last step t is exactly 1, which puts the finger on `to`.
        advance(duration / steps);
        double t = static_cast<double>(i) / steps;
        window.moveTouch(touch, { from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t });
    }
    if (hold > 0) {
        advance(hold);
        // A move to the same place after the wait gives the recognizers a fresh sample without
        // motion, so the release carries no speed.
        window.moveTouch(touch, to);
    }
    window.endTouch(touch, to);
    return true;
}

bool tapAtPoint(Window& window, gfx::Point point)
{
    // A point that no view takes is a miss, and no touch is begun.
    if (!window.hitTest(point))
        return false;
    int touch = window.beginTouch(point);
    advance(kTapDuration);
    window.endTouch(touch, point);
    advance(0); // work posted by the tap runs
    return true;
}

bool tapView(const View& view, std::string* error)
{
    Window* window = view.window();
    if (!window)
        return fail(error, "the view is not in a window");
    auto rect = visibleRectInWindow(view);
    if (!rect)
        return fail(error, "the view is not in sight");
    gfx::Point point = rect->center();
    auto hit = window->hitTest(point);
    // A hit on a subview counts, such as a label inside a cell. Anything else lies over the view,
    // and tapping there would set off the wrong control. True from here means that the touch was
    // delivered, not that the view acted on it.
    if (!hit || !(hit.get() == &view || hit->isDescendantOfView(&view)))
        return fail(error, "another view takes the touch at the view's middle");
    return tapAtPoint(*window, point);
}

bool scrollTableToRow(TableView& table, const IndexPath& indexPath, std::string* error)
{
    Window* window = table.window();
    if (!window)
        return fail(error, "the table is not in a window");
    // The section is checked before the row, because the row count is asked for that section.
    if (indexPath.section < 0 || indexPath.section >= table.numberOfSections() || indexPath.row < 0
        || indexPath.row >= table.numberOfRowsInSection(indexPath.section))
        return fail(error, "the table has no row " + indexPath.description());
    auto frame = visibleRectInWindow(table);
    if (!frame)
        return fail(error, "the table is not in sight");
    // A list still moving from an earlier step would make the first measurement stale.
    settle(table);
    // Each drag moves at most 70% of the table's height; the hold takes away any fling.
    double reach = frame->height() * 0.35;
    ScrollProgress progress;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // Row and offset are read anew on each pass, since the row's place may change while the
        // table scrolls.
        gfx::Rect row = table.rectForRowAtIndexPath(indexPath);
        gfx::Point offset = table.contentOffset();
        double top = offset.y + table.contentInset().top;
        double bottom = offset.y + table.bounds().height() - table.contentInset().bottom;
        // Negative when the row starts above the visible part, positive when it ends below it.
        // With an offset of 100, a top inset of 64 and a height of 600, the rows from 164 to 700
        // are in sight; a row from 720 to 764 gives 64.
        double distance = 0;
        if (row.minY() < top)
            distance = row.minY() - top;
        else if (row.maxY() > bottom)
            distance = row.maxY() - bottom;
        // Half a point is near enough. A table already at the end of its range also counts as
        // arrived, even if the row is not wholly in sight, because no drag could take it further
        // that way.
        if (std::abs(distance) < 0.5 || (distance > 0 && offset.y >= table.maximumContentOffset().y - 0.5)
            || (distance < 0 && offset.y <= table.minimumContentOffset().y + 0.5))
            return true;
        if (!progress.nearing(distance))
            return fail(error, "the table came no nearer to row " + indexPath.description() + " in " + std::to_string(ScrollProgress::kDragsWithoutGain) + " drags");
        // In a table 400 points high, `reach` is 140 and one pass moves the content by at most
        // 280. The finger then travels about 307 points, centred on the middle, and so starts and
        // ends inside the table.
        double move = std::clamp(distance, -2 * reach, 2 * reach);
        double fingerTravel = dragTravelFor(std::abs(move));
        gfx::Point middle = frame->center();
        // The content follows the finger, so going further down the list takes an upward drag. For
        // a move of 160 around a middle of 300, the finger goes from 390 to 210.
        double direction = move > 0 ? -1 : 1;
        gfx::Point from { middle.x, middle.y - direction * fingerTravel / 2 };
        gfx::Point to { middle.x, middle.y + direction * fingerTravel / 2 };
        drag(*window, from, to, kScrollDragDuration, /*hold=*/0.2);
        settle(table);
        // No movement at all ends the attempt at once, for example when the table does not scroll,
        // without waiting for six drags to pass.
        if (table.contentOffset() == offset)
            return fail(error, "the table did not move while scrolling to row " + indexPath.description());
    }
    return fail(error, "gave up scrolling to row " + indexPath.description());
}

bool tapRow(TableView& table, const IndexPath& indexPath, std::string* error)
{
    if (!scrollTableToRow(table, indexPath, error))
        return false;
    // Looked up only after scrolling, since a row out of sight may have no cell.
    auto cell = table.cellForRowAtIndexPath(indexPath);
    if (!cell)
        return fail(error, "row " + indexPath.description() + " has no cell in sight");
    return tapView(*cell, error);
}

bool swipeRowToDelete(TableView& table, const IndexPath& indexPath, std::string* error, std::string_view actionTitle)
{
    if (!scrollTableToRow(table, indexPath, error))
        return false;
    auto cell = table.cellForRowAtIndexPath(indexPath);
    auto rect = cell ? visibleRectInWindow(*cell) : std::nullopt;
    if (!rect)
        return fail(error, "row " + indexPath.description() + " is not in sight");
    // scrollTableToRow() has already failed for a table without a window, so the pointer is set
    // here.
    Window& window = *table.window();
    // The finger starts 20 points inside the row's right edge and covers 140 points in 0.15 s.
    // There is no hold, so it is lifted while still moving, as in a real swipe.
    drag(window, { rect->maxX() - 20, rect->midY() }, { rect->maxX() - 160, rect->midY() }, 0.15);
    advance(kMoveInterval);
    if (!cell->isShowingActions())
        return fail(error, "the swipe showed no actions on row " + indexPath.description());
    for (const auto& button : cell->actionButtons()) {
        // The title must match exactly, and the first match is tapped. The tap goes through
        // tapView(), so a button that is covered or out of sight is a failure too.
        if (button->accessibilityLabel() == actionTitle)
            return tapView(*button, error);
    }
    return fail(error, "row " + indexPath.description() + " has no action titled \"" + std::string(actionTitle) + "\"");
}

bool scrollCollectionToItem(CollectionView& collection, const IndexPath& indexPath, std::string* error)
{
    Window* window = collection.window();
    if (!window)
        return fail(error, "the collection is not in a window");
    auto attributes = collection.layoutAttributesForItemAtIndexPath(indexPath);
    if (!attributes)
        return fail(error, "the collection has no item " + indexPath.description());
    auto frame = visibleRectInWindow(collection);
    if (!frame)
        return fail(error, "the collection is not in sight");
    settle(collection);
    ScrollProgress progress;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        gfx::Rect item = attributes->frame;
        gfx::Rect visible = collection.bounds();
        gfx::Point offset = collection.contentOffset();
        gfx::Point minimum = collection.minimumContentOffset(), maximum = collection.maximumContentOffset();
        // Works out one axis: how far the content must move, signed as for a table. An item from
        // 500 to 600 with 0 to 400 in sight gives 200. A rest under half a point, or one beyond
        // the scrolling range, becomes exactly 0, which the comparisons with 0 below rely on.
        auto needed = [](double low, double high, double visibleLow, double visibleHigh, double at, double min, double max) {
            double distance = 0;
            if (low < visibleLow)
                distance = low - visibleLow;
            else if (high > visibleHigh)
                distance = high - visibleHigh;
            if ((distance > 0 && at >= max - 0.5) || (distance < 0 && at <= min + 0.5) || std::abs(distance) < 0.5)
                return 0.0;
            return distance;
        };
        double dx = needed(item.minX(), item.maxX(), visible.minX(), visible.maxX(), offset.x, minimum.x, maximum.x);
        double dy = needed(item.minY(), item.maxY(), visible.minY(), visible.maxY(), offset.y, minimum.y, maximum.y);
        if (dx == 0 && dy == 0)
            return true;
        // Both axes go into one distance, so a drag along either counts as progress: from (30,
        // 40), which is 50, a sideways drag that leaves (0, 40) gives 40.
        if (!progress.nearing(std::hypot(dx, dy)))
            return fail(error, "the collection came no nearer to item " + indexPath.description() + " in " + std::to_string(ScrollProgress::kDragsWithoutGain) + " drags");
        // One axis per drag, at most 70% of the view's size, with a hold that takes away the fling.
        bool horizontal = dx != 0;
        double reach = (horizontal ? frame->width() : frame->height()) * 0.35;
        double move = std::clamp(horizontal ? dx : dy, -2 * reach, 2 * reach);
        double travel = dragTravelFor(std::abs(move));
        double direction = move > 0 ? -1 : 1;
        gfx::Point middle = frame->center();
        gfx::Point from = horizontal ? gfx::Point { middle.x - direction * travel / 2, middle.y } : gfx::Point { middle.x, middle.y - direction * travel / 2 };
        gfx::Point to = horizontal ? gfx::Point { middle.x + direction * travel / 2, middle.y } : gfx::Point { middle.x, middle.y + direction * travel / 2 };
        drag(*window, from, to, kScrollDragDuration, /*hold=*/0.2);
        settle(collection);
        if (collection.contentOffset() == offset)
            return fail(error, "the collection did not move while scrolling to item " + indexPath.description());
    }
    return fail(error, "gave up scrolling to item " + indexPath.description());
}

bool tapItem(CollectionView& collection, const IndexPath& indexPath, std::string* error)
{
    if (!scrollCollectionToItem(collection, indexPath, error))
        return false;
    auto cell = collection.cellForItemAtIndexPath(indexPath);
    if (!cell)
        return fail(error, "item " + indexPath.description() + " has no cell in sight");
    return tapView(*cell, error);
}

namespace {

// One character (a whole UTF-8 sequence) at a time, as keys are pressed.
template<typename Input>
void typeCharacters(Input& input, std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t length = 1;
        // The lead byte tells the length of the sequence: 0xC3, which starts "é", gives 2, so both
        // bytes go in with one call. The length is cut to what is left, so a sequence broken off
        // at the end of the text does not run past it.
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        length = std::min(length, text.size() - i);
        input.insertText(text.substr(i, length));
        i += length;
        // The run loop turns between characters, so whatever the input sets off is handled before
        // the next one arrives.
        advance(kMoveInterval);
    }
}

} // namespace

bool typeText(TextField& field, std::string_view text, std::string* error)
{
    // A field already being edited is not tapped again, which leaves its caret or selection where
    // it was.
    if (!field.isFirstResponder()) {
        if (!tapView(field, error))
            return false;
        if (!field.isFirstResponder())
            return fail(error, "the field did not take the keyboard");
    }
    // True means that the characters were handed over; whether the field kept them is not checked.
    typeCharacters(field, text);
    return true;
}

bool typeText(TextView& view, std::string_view text, std::string* error)
{
    if (!view.isFirstResponder()) {
        if (!tapView(view, error))
            return false;
        if (!view.isFirstResponder())
            return fail(error, "the text view did not take the keyboard");
        // The tap lands in the middle of the view and may put the caret inside the text, so the
        // caret goes to the end. A view that already had the keyboard keeps its selection, and the
        // text goes in there.
        view.setSelectedRange({ view.text().size(), 0 });
    }
    typeCharacters(view, text);
    return true;
}

bool pressReturn(TextField& field, std::string* error)
{
    // Unlike typeText(), this does not tap the field to give it the keyboard first.
    if (!field.isFirstResponder())
        return fail(error, "the field is not being edited");
    field.pressReturn();
    // Runs the work that the key has posted, without moving the clock.
    advance(0);
    return true;
}

bool tapLink(WebView& webView, std::string_view href, std::string* error)
{
    if (webView.isLoading())
        return fail(error, "the page is still loading");
    // The web view is asked to follow the link itself; no touch passes through the window here.
    if (!webView.tapLink(href))
        return fail(error, "the page has no link to \"" + std::string(href) + "\"");
    return true;
}

} // namespace ui::listdriver
