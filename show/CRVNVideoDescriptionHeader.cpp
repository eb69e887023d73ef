/*
 * Fills and places a two-line title block with a button in its corner, in two steps. create makes
 * the subviews and sets their content; setupConstraints then ties them together and needs them to
 * exist. The vertical constraints run through both labels, so the text can decide the header's
 * height.
 */
#include "show/CRVNVideoDescriptionHeader.h"

#include "platform/ui/LayoutConstraint.h"
#include "show/CRVNDescriptionViewLayout.h"
#include "util/CRVNAppFonts.h"

namespace description_layout = crvn_description_layout;

std::shared_ptr<CRVNVideoDescriptionHeader> CRVNVideoDescriptionHeader::create(const std::string& title, const std::string& mainVisualTitle)
{
    auto header = std::make_shared<CRVNVideoDescriptionHeader>();
    header->loadContentWithTitle(title, mainVisualTitle);
    return header;
}

void CRVNVideoDescriptionHeader::loadContentWithTitle(const std::string& title, const std::string& mainVisualTitle)
{
    setBackgroundColor(gfx::Color::whiteColor());
    m_shareButton = std::make_shared<ui::Button>();
    // Without this the button's frame would be turned into constraints of its own, which would
    // conflict with those added in setupShareConstraints.
    m_shareButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_shareButton->setImage(gfx::Image::imageNamed("ShowFeedModule-ShareButton"), ui::ControlStateNormal);
    m_titleLabel = description_layout::label(textColor(), CRVNAppFonts::playerDescriptionHeaderInfoDescription());
    m_titleLabel->setText(title);
    m_mainVisualTitleLabel = description_layout::label(textColor(), CRVNAppFonts::playerDescriptionHeaderTitleDescription());
    m_mainVisualTitleLabel->setText(mainVisualTitle);
    addSubview(m_shareButton);
    addSubview(m_titleLabel);
    addSubview(m_mainVisualTitleLabel);
}

void CRVNVideoDescriptionHeader::setupConstraints()
{
    setupShareConstraints();
    setupTitleLabelConstraints();
    setupMainVisualTitleLabelConstraints();
}

void CRVNVideoDescriptionHeader::setupShareConstraints()
{
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    description_layout::pin(*this, m_shareButton, Attribute::Top, self, Attribute::Top, kMargin);
    // The offset is negative because x grows to the right: in a header 320 wide the button ends at
    // 298 and, being 17 wide, starts at 281.
    description_layout::pin(*this, m_shareButton, Attribute::Right, self, Attribute::Right, -kMargin);
    const ui::LayoutConstraint::ViewMap views { { "item", m_shareButton } };
    // The size is an integer so that to_string gives plain digits, here H:[item(==17)]. The
    // bracketed name must be a key of the views map.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:[item(==" + std::to_string(kShareButtonWidth) + ")]", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[item(==" + std::to_string(kShareButtonHeight) + ")]", 0, {}, views));
}

void CRVNVideoDescriptionHeader::setupTitleLabelConstraints()
{
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    description_layout::pin(*this, m_titleLabel, Attribute::Top, self, Attribute::Top, kMargin, 1);
    description_layout::pin(*this, m_titleLabel, Attribute::Left, self, Attribute::Left, kMargin);
}

void CRVNVideoDescriptionHeader::setupMainVisualTitleLabelConstraints()
{
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    description_layout::pin(*this, m_mainVisualTitleLabel, Attribute::Top, m_titleLabel, Attribute::Bottom, 0);
    description_layout::pin(*this, m_mainVisualTitleLabel, Attribute::Left, self, Attribute::Left, kMargin);
    // Closes the vertical chain: when nothing else sets the height, labels 15 and 25 high make the
    // header 22 + 15 + 25 + 18 = 80 high.
    description_layout::pin(*this, m_mainVisualTitleLabel, Attribute::Bottom, self, Attribute::Bottom, -kMainTitleBottomMargin);
}
