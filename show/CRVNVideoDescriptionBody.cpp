/*
 * Passes the content on to an information view and ties that view to all four edges of the body.
 * Width is handed down from the body to the information view, while height comes back up from it.
 */
#include "show/CRVNVideoDescriptionBody.h"

#include "platform/ui/LayoutConstraint.h"

std::shared_ptr<CRVNVideoDescriptionBody> CRVNVideoDescriptionBody::create(const std::optional<std::string>& tvShowInfo,
    const std::optional<std::string>& description, const std::optional<std::string>& sponsoredByText, std::shared_ptr<gfx::Image> sponsorLogoImage)
{
    auto body = std::make_shared<CRVNVideoDescriptionBody>();
    body->setBackgroundColor(gfx::Color::whiteColor());
    body->m_infoView = CRVNVideoDescriptionBodyInfoView::create(tvShowInfo, description, sponsoredByText, std::move(sponsorLogoImage));
    // Left on, the platform would derive constraints from the view's frame, and these would
    // compete with the ones added in setupConstraints.
    body->m_infoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    body->addSubview(body->m_infoView);
    return body;
}

void CRVNVideoDescriptionBody::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "item", m_infoView } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[item]", 0, {}, views));
    // This bottom tie gives the body the height of its content; without it the body's height would
    // stay undetermined.
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_infoView, ui::LayoutAttribute::Bottom, ui::LayoutRelation::Equal, shared_from_this(),
        ui::LayoutAttribute::Bottom, 1, 0));
    m_infoView->setupConstraints();
}

void CRVNVideoDescriptionBody::setContentAlpha(double alpha)
{
    m_infoView->setAlpha(alpha);
}
