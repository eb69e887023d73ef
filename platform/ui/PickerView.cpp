/*
 * Shows columns of rows as labels around a middle band and lets the user change the selection by
 * drag, tap or wheel. Row counts are read from the data source on first use and cached with one
 * selected row per column. Every selection change goes through selectRow, which clamps the row and
 * requests layout; layoutSubviews then rebuilds the labels around the new selection. User input
 * that settles on a row goes through userSelectRow, which also tells the delegate. Columns without
 * rows report -1 as their selection, and the input handlers rely on that to ignore them.
 */
#include "platform/ui/PickerView.h"

#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

PickerView::PickerView(const gfx::Rect& frame) : View(frame)
{
    // The recognizers are members attached to this view: their actions never outlive `this`.
    m_pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& r) { handlePan(r); });
    addGestureRecognizer(m_pan);
    m_tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& r) { handleTap(r); });
    addGestureRecognizer(m_tap);
}

PickerView::~PickerView() = default;

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    // Only marks the cached counts as stale; the new source is first asked when something next
    // calls loadIfNeeded.
    m_loaded = false;
}

void PickerView::loadIfNeeded()
{
    if (!m_loaded)
        reloadAllComponents();
}

void PickerView::reloadAllComponents()
{
    // Must be set before the loop below: reloadComponent calls loadIfNeeded, which would otherwise
    // come back here without end.
    m_loaded = true;
    auto dataSource = m_dataSource.lock();
    int components = dataSource ? std::max(0, dataSource->numberOfComponentsInPickerView(*this)) : 0;
    m_counts.assign(static_cast<size_t>(components), 0);
    // Unlike the counts, selections survive a reload. Resizing keeps those of the remaining
    // columns and starts added ones at row 0.
    m_selected.resize(static_cast<size_t>(components), 0);
    for (int c = 0; c < components; ++c)
        reloadComponent(c);
}

void PickerView::reloadComponent(int component)
{
    loadIfNeeded();
    if (component < 0 || component >= static_cast<int>(m_counts.size()))
        return;
    auto dataSource = m_dataSource.lock();
    auto c = static_cast<size_t>(component);
    // A missing data source or a negative count is treated as no rows, so the clamp below never
    // gets an upper bound under zero.
    m_counts[c] = dataSource ? std::max(0, dataSource->pickerViewNumberOfRowsInComponent(*this, component)) : 0;
    // The choice stays where it was, within the rows there now are.
    m_selected[c] = m_counts[c] == 0 ? 0 : std::clamp(m_selected[c], 0, m_counts[c] - 1);
    setNeedsLayout();
}

void PickerView::layoutSubviews()
{
    // Each pass discards the lines and labels of the previous one and builds new ones, which is
    // why a change of selection needs no more than setNeedsLayout.
    for (const auto& view : m_rowViews)
        view->removeFromSuperview();
    m_rowViews.clear();
    setClipsToBounds(true);
    const double middle = bounds().height() / 2;
    for (int component = 0; component < numberOfComponents(); ++component) {
        const int selected = selectedRowInComponent(component);
        const gfx::Rect column = rectForComponent(component);
        const double rowHeight = rowHeightForComponent(component);
        if (m_showsSelectionIndicator) {
            for (double y : { middle - rowHeight / 2, middle + rowHeight / 2 }) {
                auto line = View::create({ column.x(), y, column.width(), 0.5 });
                line->setBackgroundColor(gfx::Color::white(0.75));
                m_rowViews.push_back(line);
            }
        }
        if (selected < 0)
            continue;
        const int rows = numberOfRowsInComponent(component);
        // Makes labels only for rows near the selection, at most kVisibleRowsAround on either
        // side, so a long column costs no more than a short one.
        for (int row = std::max(0, selected - kVisibleRowsAround); row < std::min(rows, selected + kVisibleRowsAround + 1); ++row) {
            // The half row centres the selected label on the middle. In a view 200 high with rows
            // of 40, the selected row spans 80 to 120, right between the two indicator lines, and
            // the next one starts at 120.
            auto label = Label::create({ column.x(), middle + (row - selected - 0.5) * rowHeight, column.width(), rowHeight });
            label->setText(titleForRow(row, component).value_or(""));
            label->setFont(gfx::Font::systemFontOfSize(21));
            label->setTextAlignment(gfx::TextAlignment::Center);
            label->setTextColor(row == selected ? gfx::Color::black() : gfx::Color::white(0.6));
            m_rowViews.push_back(label);
        }
    }
    for (const auto& view : m_rowViews)
        addSubview(view);
}

int PickerView::numberOfComponents()
{
    loadIfNeeded();
    return static_cast<int>(m_counts.size());
}

int PickerView::numberOfRowsInComponent(int component)
{
    loadIfNeeded();
    if (component < 0 || component >= static_cast<int>(m_counts.size()))
        return 0;
    return m_counts[static_cast<size_t>(component)];
}

int PickerView::selectedRowInComponent(int component)
{
    // Also covers an invalid column, whose row count is 0, so the index below is always in range.
    if (numberOfRowsInComponent(component) == 0)
        return -1;
    return m_selected[static_cast<size_t>(component)];
}

void PickerView::selectRow(int row, int component, bool)
{
    int rows = numberOfRowsInComponent(component);
    if (rows == 0)
        return;
    m_selected[static_cast<size_t>(component)] = std::clamp(row, 0, rows - 1);
    setNeedsLayout();
}

// Selects on behalf of the user. The delegate gets the row read back after clamping, not the one
// asked for, and is called even if the selection did not change.
void PickerView::userSelectRow(int row, int component)
{
    if (numberOfRowsInComponent(component) == 0)
        return;
    selectRow(row, component);
    if (auto delegate = m_delegate.lock())
        delegate->pickerViewDidSelectRow(*this, selectedRowInComponent(component), component);
}

std::optional<std::string> PickerView::titleForRow(int row, int component)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return {};
    // An attributed title takes precedence, but only its plain string is used.
    if (auto attributed = delegate->pickerViewAttributedTitleForRow(*this, row, component))
        return attributed->string();
    return delegate->pickerViewTitleForRow(*this, row, component);
}

double PickerView::rowHeightForComponent(int component)
{
    auto delegate = m_delegate.lock();
    std::optional<double> height = delegate ? delegate->pickerViewRowHeightForComponent(*this, component) : std::nullopt;
    return height.value_or(kDefaultRowHeight);
}

gfx::Rect PickerView::rectForComponent(int component)
{
    int components = numberOfComponents();
    if (component < 0 || component >= components)
        return {};
    auto delegate = m_delegate.lock();
    // The value -1 marks columns for which the delegate gives no width; they split what is left
    // equally.
    std::vector<double> widths(static_cast<size_t>(components), -1);
    double given = 0;
    int open = 0;
    for (int c = 0; c < components; ++c) {
        if (auto width = delegate ? delegate->pickerViewWidthForComponent(*this, c) : std::nullopt) {
            widths[static_cast<size_t>(c)] = *width;
            given += *width;
        } else {
            ++open;
        }
    }
    // With 320 points and widths of 80, none, none, each open column gets (320 - 80) / 2 = 120, so
    // the last one starts at 200. If the given widths already exceed the view, open columns shrink
    // to zero.
    double share = open ? std::max(0.0, bounds().width() - given) / open : 0;
    double x = 0;
    for (int c = 0; c < component; ++c)
        x += widths[static_cast<size_t>(c)] >= 0 ? widths[static_cast<size_t>(c)] : share;
    double width = widths[static_cast<size_t>(component)] >= 0 ? widths[static_cast<size_t>(component)] : share;
    return { x, 0, width, bounds().height() };
}

// Returns -1 for a point outside every column, which the row queries accept and answer with no
// rows.
int PickerView::componentAtPoint(gfx::Point point)
{
    for (int c = 0; c < numberOfComponents(); ++c) {
        if (rectForComponent(c).contains(point))
            return c;
    }
    return -1;
}

bool PickerView::wheelTurned(gfx::Point notches)
{
    if (View::wheelTurned(notches))
        return true;
    // The wheel drives the first column only, wherever the pointer is.
    constexpr int component = 0;
    const int count = numberOfRowsInComponent(component);
    if (notches.y == 0 || count == 0)
        return false;
    const int from = selectedRowInComponent(component);
    // At either end a turn further outwards is reported as not handled, and the collected fraction
    // is dropped so it cannot count towards a later turn.
    if ((notches.y > 0 && from >= count - 1) || (notches.y < 0 && from <= 0)) {
        m_wheelTravel = 0;
        return false;
    }
    // A turn against the one begun starts afresh; fractions of a notch (a touchpad) add up.
    if ((m_wheelTravel > 0 && notches.y < 0) || (m_wheelTravel < 0 && notches.y > 0))
        m_wheelTravel = 0;
    m_wheelTravel += notches.y;
    // Takes out whole notches and keeps the rest. Three turns of 0.4 add up to 1.2: the selection
    // moves one row and 0.2 stays for the next turn.
    const double whole = std::trunc(m_wheelTravel);
    m_wheelTravel -= whole;
    if (whole != 0)
        userSelectRow(std::clamp(from + static_cast<int>(whole), 0, count - 1), component);
    // True even when no row changed, since the fraction was taken into account.
    return true;
}

void PickerView::handlePan(GestureRecognizer&)
{
    switch (m_pan->state()) {
    case GestureRecognizerState::Began:
        m_panComponent = componentAtPoint(m_pan->locationInView(this));
        // Rows are counted from this starting row using the total translation, so rounding errors
        // do not build up from move to move.
        m_panStartRow = selectedRowInComponent(m_panComponent);
        break;
    case GestureRecognizerState::Changed:
    case GestureRecognizerState::Ended: {
        if (m_panComponent < 0 || m_panStartRow < 0)
            break;
        double travel = m_pan->translationInView(this).y;
        // Dragging up brings later rows into the band.
        int row = m_panStartRow - static_cast<int>(std::lround(travel / rowHeightForComponent(m_panComponent)));
        // Moves during the drag change the selection quietly; the delegate hears only of the final
        // row.
        if (m_pan->state() == GestureRecognizerState::Ended)
            userSelectRow(row, m_panComponent);
        else
            selectRow(row, m_panComponent);
        break;
    }
    default:
        break;
    }
}

void PickerView::handleTap(GestureRecognizer& recognizer)
{
    if (recognizer.state() != GestureRecognizerState::Ended)
        return;
    gfx::Point point = recognizer.locationInView(this);
    int component = componentAtPoint(point);
    int selected = selectedRowInComponent(component);
    if (component < 0 || selected < 0)
        return;
    // The selected row sits in the middle band; rows above and below follow at the row height.
    double offset = (point.y - bounds().height() / 2) / rowHeightForComponent(component);
    // In a view 200 high with rows of 40, a tap at y = 150 is 1.25 rows below the middle and picks
    // the next row.
    int row = selected + static_cast<int>(std::lround(offset));
    // A tap beyond the first or last row is ignored here; without this check selectRow would clamp
    // it to the nearest end.
    if (row != selected && row >= 0 && row < numberOfRowsInComponent(component))
        userSelectRow(row, component);
}

// Gives no text whatever is selected; the titles appear only in the labels built by
// layoutSubviews.
std::optional<std::string> PickerView::displayedText() const
{
    return {};
}

} // namespace ui
