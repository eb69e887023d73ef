/*
 * Builds a button whose icon and label sit in an inner container, so that the pair moves as one.
 * create() makes the object, adds the subviews and then constrains them, in that order. Afterwards
 * just one constraint changes: the container's horizontal link, which the two align methods swap
 * through replaceAlignment.
 */
#include "player_screens/CRVNLivePlayerDescriptionButton.h"

#include "platform/graphics/Font.h"
#include "player_screens/CRVNScheduleLayout.h"

std::shared_ptr<CRVNLivePlayerDescriptionButton> CRVNLivePlayerDescriptionButton::create(const std::string& text,
    std::shared_ptr<gfx::Image> image)
{
    auto button = std::make_shared<CRVNLivePlayerDescriptionButton>();
    // Content and constraints are set up after make_shared because setupConstraint calls
    // shared_from_this, which needs an owning pointer and so can't run in the constructor.
    button->loadContentWithText(text, std::move(image));
    button->setupConstraint();
    return button;
}

void CRVNLivePlayerDescriptionButton::loadContentWithText(const std::string& text, std::shared_ptr<gfx::Image> image)
{
    setTranslatesAutoresizingMaskIntoConstraints(false);
    m_contentContainer = ui::View::create();
    m_contentContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_buttonLabel = ui::Label::create();
    m_buttonLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_buttonLabel->setBackgroundColor(gfx::Color::clear());
    m_buttonLabel->setTextColor(gfx::Color::rgb255(9, 183, 194));
    // If the font can't be found, the label keeps the font it already has.
    if (auto font = gfx::Font::fontWithName("AvenirLTPro-Heavy", 12))
        m_buttonLabel->setFont(*font);
    m_buttonLabel->setText(text);
    m_buttonImageView = std::make_shared<ui::ImageView>(std::move(image));
    m_buttonImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_contentContainer->addSubview(m_buttonImageView);
    m_contentContainer->addSubview(m_buttonLabel);
    addSubview(m_contentContainer);
}

void CRVNLivePlayerDescriptionButton::setupConstraint()
{
    using A = ui::LayoutAttribute;
    auto self = shared_from_this();
    // The container gets no width of its own: its left edge is the icon's and its right edge the
    // label's. A label 60 wide gives 15 + 5 + 60 = 80. The icon sits 1 pt above the label's
    // centre.
    addConstraints({
        scheduleConstraint(m_contentContainer, A::CenterY, self, A::CenterY),
        // The container is as tall as its label.
        scheduleConstraint(m_contentContainer, A::Height, m_buttonLabel, A::Height),
        scheduleConstraint(m_buttonLabel, A::CenterY, m_contentContainer, A::CenterY),
        scheduleConstraint(m_buttonLabel, A::Right, m_contentContainer, A::Right),
        scheduleSize(m_buttonImageView, A::Width, kImageSide),
        scheduleSize(m_buttonImageView, A::Height, kImageSide),
        scheduleConstraint(m_buttonImageView, A::Left, m_contentContainer, A::Left),
        scheduleConstraint(m_buttonImageView, A::Right, m_buttonLabel, A::Left, -5),
        scheduleConstraint(m_buttonImageView, A::CenterY, m_buttonLabel, A::CenterY, -1),
    });
    // Supplies the horizontal position that the list above leaves open.
    alignToTheCenter();
}

void CRVNLivePlayerDescriptionButton::replaceAlignment(std::shared_ptr<ui::LayoutConstraint> constraint)
{
    // Empty on the first call, from setupConstraint. Later the old link must go before the member
    // is overwritten, as the member is what identifies it; left in place, it would compete with
    // the new one. With content 80 wide in a button 200 wide, the left edge is at 60 when centred
    // and at 15 when aligned left.
    if (m_alignmentConstraint)
        removeConstraint(m_alignmentConstraint);
    m_alignmentConstraint = std::move(constraint);
    addConstraint(m_alignmentConstraint);
}

void CRVNLivePlayerDescriptionButton::alignToTheCenter()
{
    replaceAlignment(scheduleConstraint(m_contentContainer, ui::LayoutAttribute::CenterX, shared_from_this(), ui::LayoutAttribute::CenterX));
}

void CRVNLivePlayerDescriptionButton::alignToLeft()
{
    replaceAlignment(scheduleConstraint(m_contentContainer, ui::LayoutAttribute::Left, shared_from_this(), ui::LayoutAttribute::Left, kLeftInset));
}
