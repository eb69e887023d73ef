/*
 * Builds a table row's view tree, shows its selection and swipe buttons, and works out its layout
 * and height. Setters store state and mostly ask for a new layout; layoutSubviews then turns that
 * state into frames, while updateSelectionLook and the swipe actions change the subviews directly.
 * Labels and the image view are made when first asked for and live in the content view, which
 * joins the cell only once a shared_ptr owns the cell. Layout and sizeThatFits share
 * trailingWidth, so both reserve the same room for the accessory.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutEngine.h"

#include <algorithm>

namespace ui {

namespace {

// Stands at both sides of the content and between image and text. The vertical margin below counts
// only in sizeThatFits, as layout centres or stretches the labels instead.
constexpr double kMargin = 15;
constexpr double kVerticalMargin = 11;

} // namespace

TableViewCell::TableViewCell() : TableViewCell(TableViewCellStyle::Default, {}) {}

// The content view is made here but not attached: weak_from_this is still expired inside a
// constructor. It is not opaque, so the backgrounds behind it can show.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(gfx::Rect { 0, 0, 320, kDefaultHeight }), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier))
{
    m_contentView = View::create(bounds());
    m_contentView->setOpaque(false);
    setBackgroundColor(gfx::Color::whiteColor());
}

TableViewCell::~TableViewCell() = default;

// Does nothing when already attached or while no shared_ptr owns the cell, so contentView,
// didMoveToSuperview and layoutSubviews can each try again. Index 1 keeps the content above a
// background view at 0.
void TableViewCell::attachContentView()
{
    if (m_contentView->superview() || weak_from_this().expired())
        return;
    insertSubviewAtIndex(m_contentView, m_backgroundView ? 1 : 0);
    setNeedsLayout();
}

const std::shared_ptr<View>& TableViewCell::contentView()
{
    attachContentView();
    return m_contentView;
}

void TableViewCell::didMoveToSuperview()
{
    attachContentView();
}

// Asking creates the label, so code that only reads the text goes to m_textLabel. It is added to
// m_contentView directly, which works even before that view is attached.
std::shared_ptr<Label> TableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = Label::create();
        m_textLabel->setFont(gfx::Font::systemFontOfSize(17));
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

// The Default style answers null, so callers must check.
std::shared_ptr<Label> TableViewCell::detailTextLabel()
{
    if (m_style == TableViewCellStyle::Default)
        return nullptr;
    if (!m_detailTextLabel) {
        m_detailTextLabel = Label::create();
        m_detailTextLabel->setFont(gfx::Font::systemFontOfSize(m_style == TableViewCellStyle::Subtitle ? 12 : 17));
        m_detailTextLabel->setTextColor(gfx::Color::gray());
        m_contentView->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return m_detailTextLabel;
}

std::shared_ptr<ImageView> TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = ImageView::create();
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    setNeedsDisplay();
    m_accessoryType = type;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    setNeedsLayout();
}

// Goes in at index 0; the content and selection views count on that when they insert themselves at
// 1.
void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView)
        insertSubviewAtIndex(m_backgroundView, 0);
    setNeedsLayout();
}

// On a cell already selected or highlighted the new view appears at once. Passing null there
// brings back the standard gray one.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    updateSelectionLook();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style)
{
    setNeedsDisplay();
    m_selectionStyle = style;
    updateSelectionLook();
}

void TableViewCell::setSelected(bool selected, bool /*animated*/)
{
    setNeedsDisplay();
    m_selected = selected;
    updateSelectionLook();
}

// Kept apart from m_selected: ending the highlight of a selected cell leaves its selection
// background in place.
void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/)
{
    setNeedsDisplay();
    m_highlighted = highlighted;
    updateSelectionLook();
}

// Leaving editing also closes open swipe actions; entering it opens none.
void TableViewCell::setEditing(bool editing, bool /*animated*/)
{
    setNeedsDisplay();
    m_editing = editing;
    if (!editing)
        hideActions();
    setNeedsLayout();
}

// Brings the selection background in line with the two flags and the style. The gray view is made
// only when first needed, then kept for later use.
void TableViewCell::updateSelectionLook()
{
    bool show = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
    if (show && !m_selectedBackgroundView) {
        m_selectedBackgroundView = View::create();
        m_selectedBackgroundView->setBackgroundColor(gfx::Color::rgb255(217, 217, 217));
    }
    if (!m_selectedBackgroundView)
        return;
    if (show && !m_selectedBackgroundView->superview()) {
        // Inserting at the content view's place pushes the content up, so the selection lies above
        // the background view and below the text.
        insertSubviewAtIndex(m_selectedBackgroundView, m_backgroundView ? 1 : 0);
        m_selectedBackgroundView->setFrame(bounds());
    } else if (!show && m_selectedBackgroundView->superview()) {
        m_selectedBackgroundView->removeFromSuperview();
    }
}

// Replaces actions already shown; an empty list just hides them. onTap gets the button's position
// in the list and must hold a callable, since calling an empty std::function throws.
void TableViewCell::showActions(const std::vector<std::shared_ptr<TableViewRowAction>>& actions, std::function<void(size_t)> onTap)
{
    hideActions();
    if (actions.empty())
        return;
    m_actionsContainer = View::create();
    m_actionsContainer->setClipsToBounds(true);
    insertSubviewAtIndex(m_actionsContainer, 0);
    // The buttons share one copy of the callback, which lives as long as a button's handler holds
    // it.
    auto shared = std::make_shared<std::function<void(size_t)>>(std::move(onTap));
    for (size_t i = 0; i < actions.size(); ++i) {
        auto button = Button::buttonWithType(ButtonType::Custom);
        button->setTitle(actions[i]->title(), ControlStateNormal);
        button->setTitleColor(gfx::Color::whiteColor(), ControlStateNormal);
        button->setBackgroundColor(actions[i]->backgroundColor());
        button->setAccessibilityLabel(actions[i]->title());
        button->addTarget([shared, i](Control&) { (*shared)(i); }, ControlEventTouchUpInside);
        m_actionsContainer->addSubview(button);
        m_actionButtons.push_back(button);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::hideActions()
{
    // The member is cleared before the view is removed, so code run by the removal already finds
    // no container.
    if (m_actionsContainer)
        std::exchange(m_actionsContainer, nullptr)->removeFromSuperview();
    // Without buttons the content was not shifted, so no layout is needed.
    if (m_actionButtons.empty())
        return;
    m_actionButtons.clear();
    setNeedsLayout();
    layoutIfNeeded();
}

// Text, image, accessory and editing state stay as they were, so whoever fills the cell again must
// set or clear them.
void TableViewCell::prepareForReuse()
{
    hideActions();
    m_highlighted = false;
    m_selected = false;
    updateSelectionLook();
}

double TableViewCell::trailingWidth() const
{
    return (m_accessoryView || m_accessoryType != TableViewCellAccessoryType::None) ? kAccessoryWidth : 0;
}

// The content frame comes first because the labels are placed from its bounds. Its width ignores
// the actions, so opening them slides the text without wrapping it anew. Indentation level 2 in a
// 320 wide cell without accessory gives x 20 and width 300.
void TableViewCell::layoutSubviews()
{
    attachContentView();
    gfx::Rect b = bounds();
    double actionsWidth = kActionButtonWidth * static_cast<double>(m_actionButtons.size());
    double accessory = trailingWidth();
    double indent = m_indentationLevel * 10;
    // Shown actions push the content to the left and sit in the room it leaves.
    m_contentView->setFrame({ b.x() - actionsWidth + indent, b.y(), b.width() - accessory - indent, b.height() });
    if (m_actionsContainer) {
        m_actionsContainer->setFrame({ b.maxX() - actionsWidth, b.y(), actionsWidth, b.height() });
        for (size_t i = 0; i < m_actionButtons.size(); ++i)
            m_actionButtons[i]->setFrame({ kActionButtonWidth * static_cast<double>(i), 0, kActionButtonWidth, b.height() });
    }
    // Centred in the accessory room at its own size and moved left with the content; a wider view
    // sticks out equally on both sides.
    if (m_accessoryView) {
        gfx::Size size = m_accessoryView->bounds().size;
        m_accessoryView->setFrame({ b.maxX() - accessory - actionsWidth + (accessory - size.width) / 2, (b.height() - size.height) / 2, size.width, size.height });
    }
    if (m_backgroundView)
        m_backgroundView->setFrame(b);
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(b);

    gfx::Rect content = m_contentView->bounds();
    // With 320 of content and no image, text starts at 15 and is 290 wide; an image 30 wide makes
    // that 60 and 245. An image view without an image takes no room.
    double x = kMargin;
    if (m_imageView && m_imageView->image()) {
        gfx::Size size = m_imageView->sizeThatFits(content.size);
        m_imageView->setFrame({ kMargin, (content.height() - size.height) / 2, size.width, size.height });
        x += size.width + kMargin;
    }
    double width = std::max(0.0, content.width() - x - kMargin);
    bool hasDetail = m_detailTextLabel && !m_detailTextLabel->text().empty();
    if (m_textLabel) {
        // Stacks both labels and centres the pair: heights 20 and 15 in 60 put the title at 12.5
        // and the detail at 32.5.
        if (m_style == TableViewCellStyle::Subtitle && hasDetail) {
            double textHeight = m_textLabel->sizeThatFits({ width, content.height() }).height;
            double detailHeight = m_detailTextLabel->sizeThatFits({ width, content.height() }).height;
            double top = (content.height() - textHeight - detailHeight) / 2;
            m_textLabel->setFrame({ x, top, width, textHeight });
            m_detailTextLabel->setFrame({ x, top + textHeight, width, detailHeight });
        } else {
            m_textLabel->setFrame({ x, 0, width, content.height() });
        }
    }
    // The detail sits at the right edge and the title gives way, with a gap of 8. In 320 of
    // content, a detail 80 wide starts at 225 and the title runs from 15 to 217. This replaces the
    // full-width title frame set above.
    if (hasDetail && m_style != TableViewCellStyle::Subtitle) {
        double detailWidth = m_detailTextLabel->sizeThatFits({ width, content.height() }).width;
        m_detailTextLabel->setTextAlignment(gfx::TextAlignment::Right);
        m_detailTextLabel->setFrame({ content.width() - kMargin - detailWidth, 0, detailWidth, content.height() });
        if (m_textLabel)
            m_textLabel->setFrame({ x, 0, std::max(0.0, width - detailWidth - 8), content.height() });
    }
}

// Only the width passed in matters; the height is ignored. Labels are measured with practically
// unlimited height so they can wrap, and a detail adds height only in the Subtitle style, where it
// stands below the title. Text 50 high asks for 72, or kDefaultHeight if that is more.
gfx::Size TableViewCell::sizeThatFits(gfx::Size size) const
{
    double width = std::max(0.0, size.width - 2 * kMargin - trailingWidth());
    double height = 0;
    if (m_textLabel && !m_textLabel->text().empty())
        height += m_textLabel->sizeThatFits({ width, 1e6 }).height;
    if (m_detailTextLabel && !m_detailTextLabel->text().empty() && m_style == TableViewCellStyle::Subtitle)
        height += m_detailTextLabel->sizeThatFits({ width, 1e6 }).height;
    const double labelsHeight = std::max(kDefaultHeight, height + 2 * kVerticalMargin);

    // Rows laid out by constraints are as high as their constraints make them at the row's width
    // when pressed as short as possible: the content view's tree (at the width it gets) and the
    // views the cell holds beside it.
    double fitted = 0;
    // The larger constraint height wins, and a positive one is used even below kDefaultHeight,
    // which is a floor for the label measure alone.
    if (!weak_from_this().expired()) {
        auto& cell = const_cast<TableViewCell&>(*this);
        if (m_contentView) {
            if (auto h = LayoutEngine::compressedFittingHeight(*m_contentView, std::max(0.0, size.width - trailingWidth())))
                fitted = std::max(fitted, *h);
        }
        if (auto h = LayoutEngine::compressedFittingHeight(cell, size.width, m_contentView.get()))
            fitted = std::max(fitted, *h);
    }
    // Constraints that leave the row no height at all are taken as an oversight: the standard
    // measure then holds, as for a row without constraints.
    return { size.width, fitted > 0 ? fitted : labelsHeight };
}

// Reads the member instead of calling textLabel, so asking does not create a label. Empty text
// counts as none.
std::optional<std::string> TableViewCell::displayedText() const
{
    if (m_textLabel && !m_textLabel->text().empty())
        return m_textLabel->text();
    return {};
}

} // namespace ui
