/*
 * Builds a block of five text lines and keeps it vertically centred in the view. The owner calls
 * loadContent once the view is held by a shared_ptr, and then setupConstraints, which does nothing
 * if the block has not been made. A tap on the last line runs through a gesture recognizer to
 * urlLabelDidClicked and from there to the delegate, if one is still alive.
 */
#include "settings/CRVNSettingsAppInfoView.h"

#include "config/CRVNConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

constexpr std::string_view kDemiFont = "FranklinGothicLTPro-Dm";
constexpr std::string_view kBookFont = "FranklinGothicLTPro-Bk";

// Makes one centred line. When the named font can't be found the label keeps its default font, so
// the text still shows. Turning off the autoresizing mask leaves the position to the constraints
// alone.
std::shared_ptr<ui::Label> appInfoLabel(std::string text, std::string_view fontName, double size, const gfx::Color& colour)
{
    auto label = ui::Label::create();
    label->setText(std::move(text));
    if (auto font = gfx::Font::fontWithName(fontName, size))
        label->setFont(*font);
    label->setTextColor(colour);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}

} // namespace

std::shared_ptr<CRVNSettingsAppInfoView> CRVNSettingsAppInfoView::create()
{
    return std::make_shared<CRVNSettingsAppInfoView>();
}

std::string CRVNSettingsAppInfoView::versionText(const std::string& shortVersion)
{
    return fnd::format(kVersionFormat, shortVersion);
}

void CRVNSettingsAppInfoView::loadContent()
{
    const gfx::Color accent = gfx::Color::rgb255(9, 183, 194);
    const gfx::Color grey = gfx::Color::rgb255(153, 153, 153);
    const gfx::Color darkGrey = gfx::Color::rgb255(37, 37, 37);
    m_headerLabel = appInfoLabel(std::string(kHeaderText), kDemiFont, 22, darkGrey);
    // Without a version in the bundle the line still takes its place, ending after "VERSION ".
    m_versionLabel = appInfoLabel(versionText(fnd::Bundle::mainBundle().shortVersionString().value_or("")), kBookFont, 14, grey);
    m_publisherLabel = appInfoLabel(std::string(kPublisherText), kBookFont, 14, grey);
    m_copyrightLabel = appInfoLabel(std::string(kCopyrightText), kBookFont, 14, grey);
    m_urlLabel = appInfoLabel(CRVNConfiguration::sharedConfiguration().channelSiteURL(), kDemiFont, 14, accent);
    m_urlLabel->setAccessibilityIdentifier(std::string(kSiteLinkIdentifier));
    // Labels ignore touches by default, so the recognizer would not fire without this.
    m_urlLabel->setUserInteractionEnabled(true);
    // The view owns the label and the label its recognizer, so the handler holds the view weakly
    // to avoid a cycle.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_urlLabel->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<CRVNSettingsAppInfoView>(weak.lock()))
            self->urlLabelDidClicked();
    }));

    m_appinfoView = ui::View::create();
    m_appinfoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(m_appinfoView);
    for (const auto& label : { m_headerLabel, m_versionLabel, m_publisherLabel, m_copyrightLabel, m_urlLabel })
        m_appinfoView->addSubview(label);
}

void CRVNSettingsAppInfoView::setupConstraints()
{
    if (!m_appinfoView)
        return;
    const ui::LayoutConstraint::ViewMap lines { { "header", m_headerLabel }, { "version", m_versionLabel }, { "publisher", m_publisherLabel },
        { "copyright", m_copyrightLabel }, { "link", m_urlLabel } };
    const ui::LayoutConstraint::MetricMap metrics { { "gap", kLineGap }, { "publisherGap", kPublisherGap } };
    // Pinned at both ends, the chain gives the block its height: the five line heights plus 4 + 80
    // + 4 + 4 = 92 points of gaps.
    m_appinfoView->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(
        "V:|[header]-gap-[version]-publisherGap-[publisher]-gap-[copyright]-gap-[link]|", 0, metrics, lines));
    for (const char* format : { "H:|[header]|", "H:|[version]|", "H:|[publisher]|", "H:|[copyright]|", "H:|[link]|" })
        m_appinfoView->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, lines));

    const ui::LayoutConstraint::ViewMap block { { "block", m_appinfoView } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[block]|", 0, metrics, block));
    // Only the centre is tied vertically, so the block keeps the height of its lines whatever the
    // height of the view.
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_appinfoView, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal,
        shared_from_this(), ui::LayoutAttribute::CenterY, 1, 0));
}

void CRVNSettingsAppInfoView::urlLabelDidClicked()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answersUrlButtonClicked())
        delegate->urlButtonClicked();
}
