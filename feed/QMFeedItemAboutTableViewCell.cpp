/*
 * Shows a one-line title above a text view that is made as high as its whole text. The constructor
 * only creates the two views; the first loadContentWithContent call adds them to the card and
 * installs the rules, and the stored height rule then tells later calls that this is done. Each
 * load sets the texts, lays out to learn the text view's width, measures the text at that width
 * and writes the height into that rule.
 */
#include "feed/QMFeedItemAboutTableViewCell.h"

#include "content/QMContent.h"
#include "platform/foundation/Format.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"

#include <limits>

QMFeedItemAboutTableViewCell::QMFeedItemAboutTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), 0)
{
    setupView();
}

void QMFeedItemAboutTableViewCell::setupView()
{
    m_titleLabel = ui::Label::create();
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_titleLabel->setTextColor(gfx::Color::black());
    m_titleLabel->setNumberOfLines(1);
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, 14))
        m_titleLabel->setFont(*font);

    m_descriptionTextView = std::make_shared<ui::TextView>();
    m_descriptionTextView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_descriptionTextView->setTextAlignment(gfx::TextAlignment::Justified);
    m_descriptionTextView->setContentInset({ 0, -4, 0, 0 });
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, 12))
        m_descriptionTextView->setFont(*font);
    m_descriptionTextView->setScrollEnabled(false);
    m_descriptionTextView->setSelectable(false);
}

void QMFeedItemAboutTableViewCell::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto card = cellContainer();
    card->setBackgroundColor(gfx::Color::white(1));
    card->addSubview(m_titleLabel);
    card->addSubview(m_descriptionTextView);
    // The card spans the row's full width and reaches 8 points past its bottom edge, in place of
    // the base's insets.
    const auto installed = constraints();
    // `installed` is a copy, so the list being walked stays whole while the rules leave the cell.
    removeConstraints(installed);
    const LayoutConstraint::ViewMap views { { "container", card }, { "title", m_titleLabel }, { "description", m_descriptionTextView } };
    ui::View::addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[container]|", 0, {}, views));
    // A row 100 points high gives a card from 7 to 108.
    ui::View::addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|-7-[container]-(-8)-|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|-15-[title]-15-|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|-10-[title(20)]", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|-15-[description]-15-|", 0, {}, views));
    // This closes the chain of heights that sizes the row: 7 + 10 + 20 + text - 8, so 79 points at
    // the initial text height of 50.
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[title][description]|", 0, {}, views));
    m_descriptionTextViewHeightConstraint = LayoutConstraint::constraintWithItem(m_descriptionTextView, LayoutAttribute::Height,
        LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, kInitialTextHeight);
    m_descriptionTextView->addConstraint(m_descriptionTextViewHeightConstraint);
}

void QMFeedItemAboutTableViewCell::loadContentWithContent(const std::shared_ptr<QMContent>& content)
{
    if (!m_descriptionTextViewHeightConstraint)
        setupConstraints();
    m_titleLabel->setText(fnd::format("About %s", content ? content->name().c_str() : ""));
    m_descriptionTextView->setText(content ? content->_description() : std::string());
    // The text view has no width before its first layout, and the measurement below depends on it.
    layoutIfNeeded();
    // The huge height leaves the width as the only limit, so the text wraps as on screen and
    // reports its full height.
    const gfx::Size fits = m_descriptionTextView->sizeThatFits(
        { m_descriptionTextView->bounds().size.width, static_cast<double>(std::numeric_limits<float>::max()) });
    m_descriptionTextViewHeightConstraint->setConstant(fits.height);
}
