/*
 * Builds three one-line labels and ties them to the header's edges and to each other with
 * constraints made once, in create(). The status line hangs from the top edge, while the two
 * titles are chained upwards from the bottom edge. After that the update methods replace texts and
 * leave the constraints alone. They write straight into the labels, so a header must have come
 * from create() before they are called.
 */
#include "player_screens/CRVNVideoOnDemandSlateHeader.h"

#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNHelperFunctions.h"
#include "util/CRVNLabelAdditions.h"
#include "util/CRVNTextCase.h"

namespace {

// An empty font leaves the label with the one it was made with, so a font that can't be found
// still gives a visible text.
std::shared_ptr<ui::Label> makeLabel(const std::optional<gfx::Font>& font, gfx::Color color)
{
    auto label = ui::Label::create();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setNumberOfLines(1);
    label->setTextColor(color);
    if (font)
        label->setFont(*font);
    return label;
}

} // namespace

// Set-up runs after make_shared, not in a constructor, because it calls shared_from_this(), which
// needs an owning shared_ptr to exist.
std::shared_ptr<CRVNVideoOnDemandSlateHeader> CRVNVideoOnDemandSlateHeader::create()
{
    auto header = std::make_shared<CRVNVideoOnDemandSlateHeader>();
    header->setupContent();
    return header;
}

void CRVNVideoOnDemandSlateHeader::setupContent()
{
    using Attribute = ui::LayoutAttribute;
    const bool tablet = isIPadDevice();
    const double inset = tablet ? 39 : 24;
    const double statusTop = tablet ? 58 : 14;
    const double mainBaseline = tablet ? 39 : 19;

    setBackgroundColor(gfx::Color::black());
    m_statusLabel = makeLabel(CRVNAppFonts::videoOnDemandPlayerSlateHeaderWatchingNowLabel(), gfx::Color::rgb255(153, 153, 153));
    m_secondaryTitleLabel = makeLabel(CRVNAppFonts::videoOnDemandPlayerSlateHeaderSecondaryTitle(), gfx::Color::rgb255(9, 183, 194));
    m_mainTitleLabel = makeLabel(CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText(), gfx::Color::whiteColor());
    addSubview(m_statusLabel);
    addSubview(m_secondaryTitleLabel);
    addSubview(m_mainTitleLabel);

    auto self = shared_from_this();
    const auto pin = [](const std::shared_ptr<ui::View>& a, Attribute attributeA, const std::shared_ptr<ui::View>& b,
                         Attribute attributeB, double constant) {
        return ui::LayoutConstraint::constraintWithItem(a, attributeA, ui::LayoutRelation::Equal, b, attributeB, 1, constant);
    };
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints;
    // Right insets are negative because the constant is added to the header's right edge: with an
    // inset of 24, a header 300 wide gives labels from 24 to 276.
    for (const auto& label : { m_statusLabel, m_secondaryTitleLabel, m_mainTitleLabel }) {
        constraints.push_back(pin(label, Attribute::Left, self, Attribute::Left, inset));
        constraints.push_back(pin(label, Attribute::Right, self, Attribute::Right, -inset));
    }
    constraints.push_back(pin(m_statusLabel, Attribute::Top, self, Attribute::Top, statusTop));
    // Both titles hang on baselines, so the main title stays put at the bottom and the secondary
    // title's baseline keeps 5 above the main title's top, moving up if a larger font makes that
    // label taller.
    constraints.push_back(pin(m_mainTitleLabel, Attribute::LastBaseline, self, Attribute::Bottom, -mainBaseline));
    constraints.push_back(pin(m_secondaryTitleLabel, Attribute::LastBaseline, m_mainTitleLabel, Attribute::Top, -5));
    addConstraints(constraints);
}

void CRVNVideoOnDemandSlateHeader::updateMainTitleTexts(const std::vector<std::optional<std::string>>& texts,
    const std::vector<std::optional<gfx::Font>>& fonts, const std::string& secondaryTitle)
{
    m_secondaryTitleLabel->setText(upperCasedString(secondaryTitle));
    textWithMultipleTexts(*m_mainTitleLabel, texts, fonts);
}

void CRVNVideoOnDemandSlateHeader::updateStatusText(const std::string& text)
{
    m_statusLabel->setText(text);
}
