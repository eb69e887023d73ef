/*
 * Fills a feed card with one button and passes a tap on the card to the delegate. The constructor
 * only makes the button; the first loadContentWithTitle puts it into the card and installs the
 * rules, with m_constraintsSet keeping later loads from adding them twice. Reuse empties the text
 * but keeps views and rules.
 */
#include "feed/QMFeedItemButtonTableViewCell.h"

#include "platform/ui/LayoutConstraint.h"

QMFeedItemButtonTableViewCell::QMFeedItemButtonTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), 0)
{
    m_button = QMFeedItemButton::create();
    m_button->setTranslatesAutoresizingMaskIntoConstraints(false);
}

void QMFeedItemButtonTableViewCell::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    m_constraintsSet = true;
    const auto& card = cellContainer();
    card->setBackgroundColor(gfx::Color::clear());
    card->addSubview(m_button);
    const LayoutConstraint::ViewMap views { { "button", m_button } };
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[button]|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[button]|", 0, {}, views));
    auto height = LayoutConstraint::constraintWithItem(card, LayoutAttribute::Height, LayoutRelation::Equal, nullptr,
        LayoutAttribute::NotAnAttribute, 1, kHeight);
    // One below the required priority of 1000: if a required rule gives the card another height,
    // this one yields and no conflict arises.
    height->setPriority(999);
    card->addConstraint(height);
}

void QMFeedItemButtonTableViewCell::loadContentWithTitle(const std::string& title)
{
    if (!m_constraintsSet)
        setupConstraints();
    m_button->loadContentWithTitle(title);
}

void QMFeedItemButtonTableViewCell::didSelectFeed()
{
    // Without a delegate for this operation the tap is not reported.
    if (auto delegate = delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::CellButtonWasTappedAtIndexPath))
        delegate->cellButtonWasTappedAtIndexPath(indexPath());
}

void QMFeedItemButtonTableViewCell::prepareForReuse()
{
    // The base drops a selection still waiting for its timer: it would report the new row.
    QMFeedItemTableViewCell::prepareForReuse();
    m_button->loadContentWithTitle("");
}
