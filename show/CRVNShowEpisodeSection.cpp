/*
 * Builds a season header whose layout depends on its own text. The title, underline and separator
 * are created and added first; the constraints then tie them to the header and to each other, with
 * the underline taking its width from the finished title. Both steps run once, inside create, so
 * changing the title's text or font later does not resize the underline.
 */
#include "show/CRVNShowEpisodeSection.h"

#include "platform/foundation/Format.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "show/CRVNShowLayout.h"
#include "show/CRVNShowListVideoCell.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNLabelAdditions.h"

std::shared_ptr<CRVNShowEpisodeSection> CRVNShowEpisodeSection::create(int64_t season)
{
    // The header must already be owned by a shared pointer, since setupConstraints calls
    // shared_from_this, and its content must be loaded before the title is measured.
    auto header = std::make_shared<CRVNShowEpisodeSection>();
    header->loadContentWithSeason(season);
    header->setupConstraints();
    return header;
}

void CRVNShowEpisodeSection::loadContentWithSeason(int64_t season)
{
    setBackgroundColor(gfx::Color::clear());

    m_separator = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kSeparatorImageName));
    m_separator->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_seasonTitle = ui::Label::create();
    m_seasonTitle->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The cast matches the %ld in the format, as int64_t is not long on every platform.
    m_seasonTitle->setText(fnd::format(kTitleFormat, static_cast<long>(season)));
    if (auto font = CRVNAppFonts::showListControllerSection())
        m_seasonTitle->setFont(*font);
    m_seasonTitle->setTextColor(CRVNShowListVideoCell::titleColor());

    m_underline = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kUnderlineImageName));
    m_underline->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Hidden rather than left out, so the same constraints apply on phones and tablets.
    m_underline->setHidden(isIPadDevice());

    addSubview(m_separator);
    addSubview(m_seasonTitle);
    addSubview(m_underline);
}

void CRVNShowEpisodeSection::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    using show_layout::pin;
    using ui::LayoutConstraint;
    auto header = shared_from_this();
    const LayoutConstraint::ViewMap views { { "season", m_seasonTitle }, { "underline", m_underline }, { "separator", m_separator } };
    addConstraint(pin(m_seasonTitle, Attribute::CenterX, header, Attribute::CenterX));
    // The negative constant moves the title up: in a header 69 points tall the centre is at 34.5,
    // so the title centres at 32.5.
    addConstraint(pin(m_seasonTitle, Attribute::CenterY, header, Attribute::CenterY, 1, -kTitleCenterOffset));
    addConstraint(pin(m_underline, Attribute::CenterX, header, Attribute::CenterX));
    // Expands to "V:[season]-(-3)-[underline]", so the underline starts 3 points above the label's
    // bottom edge, overlapping it. The parentheses hold the negative number.
    addConstraints(LayoutConstraint::constraintsWithVisualFormat(fnd::format("V:[season]-(%d)-[underline]", kUnderlineOffset), 0, {}, views));
    // The text's width in the title's font, measured once.
    addConstraints(LayoutConstraint::constraintsWithVisualFormat(
        fnd::format("H:[underline(%f)]", labelSizeContentBased(*m_seasonTitle).width), 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat(fnd::format("H:|-%d-[separator]-%d-|", kSeparatorMargin, kSeparatorMargin), 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[separator]|", 0, {}, views));
}
