/*
 * Assembles the bar once, in create, after which only its title changes through setTitle. The
 * views have to exist before the constraints name them, and the label before setTitle writes to
 * it. A tap on the button runs through its target into closeButtonWasTapped, which forwards it
 * when the delegate is still alive and answers the operation.
 */
#include "show/CRVNShowListHeader.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "show/CRVNShowLayout.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"

std::shared_ptr<CRVNShowListHeader> CRVNShowListHeader::create(const std::string& title)
{
    // The bar needs a shared owner before it is filled, because both following steps call
    // shared_from_this, which fails inside a constructor.
    auto header = std::make_shared<CRVNShowListHeader>();
    header->loadContentWithTitle(title);
    header->setupConstraints();
    return header;
}

void CRVNShowListHeader::loadContentWithTitle(const std::string& title)
{
    m_mask = std::make_shared<ui::View>();
    m_mask->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_mask->setBackgroundColor(gfx::Color::black());
    m_mask->setAlpha(kMaskAlpha);

    m_closeButton = std::make_shared<ui::Button>();
    m_closeButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_closeButton->setImage(gfx::Image::imageNamed(kCloseImageName), ui::ControlStateNormal);
    // Widens the button by 14 + 30 = 44 points around its image, mostly on the right;
    // setupConstraints pins no width for it.
    m_closeButton->setContentEdgeInsets({ 0, 14, 0, 30 });
    m_closeButton->setAccessibilityIdentifier(std::string(kCloseButtonIdentifier));
    // The bar owns the button and the button owns this closure, so a strong capture would form a
    // cycle that keeps both alive.
    std::weak_ptr<CRVNShowListHeader> weak = std::static_pointer_cast<CRVNShowListHeader>(shared_from_this());
    m_closeButton->addTarget([weak](ui::Control&) {
        if (auto header = weak.lock())
            header->closeButtonWasTapped();
    }, ui::ControlEventTouchUpInside);

    m_headerLabel = ui::Label::create();
    m_headerLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // When the font can't be found the label keeps the one it was created with.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, kTitleFontSize))
        m_headerLabel->setFont(*font);
    m_headerLabel->setTextColor(gfx::Color::white(1));
    m_headerLabel->setTextAlignment(gfx::TextAlignment::Center);
    setTitle(title);

    // The mask goes in first so that it lies behind the button and the title instead of dimming
    // them.
    addSubview(m_mask);
    addSubview(m_closeButton);
    addSubview(m_headerLabel);
}

void CRVNShowListHeader::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    using show_layout::pin;
    using ui::LayoutConstraint;
    auto bar = shared_from_this();
    const LayoutConstraint::ViewMap views { { "mask", m_mask } };
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[mask]|", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[mask]|", 0, {}, views));
    addConstraint(pin(m_closeButton, Attribute::Top, bar, Attribute::Top));
    addConstraint(pin(m_closeButton, Attribute::Left, bar, Attribute::Left));
    addConstraint(pin(m_closeButton, Attribute::Height, bar, Attribute::Height));
    // In a 66 point bar the title's centre lands at 33 + 2 = 35 points from the top.
    addConstraint(pin(m_headerLabel, Attribute::CenterY, bar, Attribute::CenterY, 1, kTitleCenterOffset));
    addConstraint(pin(m_headerLabel, Attribute::CenterX, bar, Attribute::CenterX));
    addConstraint(pin(m_headerLabel, Attribute::Width, bar, Attribute::Width, kTitleWidthRatio));
}

void CRVNShowListHeader::setTitle(const std::string& title) { m_headerLabel->setText(upperCasedString(title)); }

void CRVNShowListHeader::closeButtonWasTapped()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(CRVNShowListHeaderDelegate::Operation::closeButtonPressed))
        delegate->closeButtonPressed();
}
