/*
 * Draws a list row with just a name beside the base row's thumbnail. The label made in loadContent
 * must exist before setupConstraints refers to it, and its text is replaced for each item and
 * emptied on reuse.
 */
#include "show/CRVNSagaMovieVideoCell.h"

#include "content/QMContent.h"
#include "show/CRVNShowLayout.h"
#include "util/CRVNAppFonts.h"

void CRVNSagaMovieVideoCell::loadContent()
{
    CRVNShowListVideoCell::loadContent();
    m_title = makeTitleLabel(CRVNAppFonts::showListTitle());
    m_title->setNumberOfLines(0);
    m_title->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);
    addSubview(m_title);
}

void CRVNSagaMovieVideoCell::setupConstraints()
{
    CRVNShowListVideoCell::setupConstraints();
    using Attribute = ui::LayoutAttribute;
    using show_layout::pin;
    auto row = shared_from_this();
    addConstraint(pin(m_title, Attribute::Top, thumbnailImageView(), Attribute::Top));
    addConstraint(pin(m_title, Attribute::Left, thumbnailImageView(), Attribute::Right, 1, kRowMargin));
    // The negative constant keeps the name inside the row's right edge, and this bounded width is
    // what makes a long name wrap.
    addConstraint(pin(m_title, Attribute::Right, row, Attribute::Right, 1, -kRowMargin));
    addConstraint(pin(extraInfo(), Attribute::Top, m_title, Attribute::LastBaseline, 1, kExtraInfoTopGap));
}

void CRVNSagaMovieVideoCell::setContentWithContent(const std::shared_ptr<QMContent>& content)
{
    setContent(content);
    m_title->setText(content ? content->name() : std::string());
}

void CRVNSagaMovieVideoCell::prepareForReuse()
{
    CRVNShowListVideoCell::prepareForReuse();
    m_title->setText({});
}
