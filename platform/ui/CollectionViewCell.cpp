/*
 * Keeps a cell's views stacked as background, selected background, content view, each as large as
 * the cell. The content view is made in the constructor but joins the cell later, by whichever
 * comes first of a request for it, a move to a superview or a layout pass. Selection and highlight
 * share one look, so every change to either goes through updateSelectionLook.
 */
#include "platform/ui/CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const gfx::Rect& frame) : View(frame)
{
    m_contentView = View::create(bounds());
    m_contentView->setOpaque(false);
}

CollectionViewCell::~CollectionViewCell() = default;

void CollectionViewCell::attachContentView()
{
    // Inside the constructor no shared_ptr owns the cell yet, so weak_from_this is expired and
    // attaching has to wait for a later call.
    if (m_contentView->superview() || weak_from_this().expired())
        return;
    // Counts the views that lie beneath: with both backgrounds in place the content view goes in
    // at 2, with neither at 0.
    size_t index = (m_backgroundView ? 1 : 0) + (m_selectedBackgroundView && m_selectedBackgroundView->superview() ? 1 : 0);
    insertSubviewAtIndex(m_contentView, index);
}

const std::shared_ptr<View>& CollectionViewCell::contentView()
{
    attachContentView();
    return m_contentView;
}

void CollectionViewCell::didMoveToSuperview()
{
    attachContentView();
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView)
        insertSubviewAtIndex(m_backgroundView, 0);
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    // The new view joins the cell only if it is selected or highlighted at this moment.
    updateSelectionLook();
}

void CollectionViewCell::setSelected(bool selected)
{
    m_selected = selected;
    updateSelectionLook();
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    updateSelectionLook();
}

void CollectionViewCell::updateSelectionLook()
{
    if (!m_selectedBackgroundView)
        return;
    bool show = m_selected || m_highlighted;
    if (show && !m_selectedBackgroundView->superview()) {
        insertSubviewAtIndex(m_selectedBackgroundView, m_backgroundView ? 1 : 0);
        m_selectedBackgroundView->setFrame(bounds());
    } else if (!show && m_selectedBackgroundView->superview()) {
        m_selectedBackgroundView->removeFromSuperview();
    }
}

void CollectionViewCell::prepareForReuse()
{
    // The flags are cleared directly, so overrides of setSelected and setHighlighted don't run
    // here.
    m_highlighted = false;
    m_selected = false;
    updateSelectionLook();
}

void CollectionViewCell::layoutSubviews()
{
    attachContentView();
    m_contentView->setFrame(bounds());
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds());
    // Also done while the view is detached.
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(bounds());
}

std::optional<std::string> CollectionViewCell::displayedText() const
{
    return {};
}

} // namespace ui
