/*
 * Builds a black cover with a title and a description and fills both with text on request.
 * create() makes the view, then its subviews, then their constraints, and each step needs what the
 * one before it made. Both show calls set the texts first and unhide the cover last, so it appears
 * with its new message in place.
 */
#include "playback/CRVNVideoPlayerMessageOverlay.h"

#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTappableURL.h"

CRVNVideoPlayerMessageOverlay::CRVNVideoPlayerMessageOverlay() = default;

std::shared_ptr<CRVNVideoPlayerMessageOverlay> CRVNVideoPlayerMessageOverlay::create()
{
    auto overlay = std::make_shared<CRVNVideoPlayerMessageOverlay>();
    overlay->loadContent();
    // Runs after make_shared, not in the constructor, because setupConstraints calls
    // shared_from_this, which needs an owning shared_ptr.
    overlay->setupConstraints();
    return overlay;
}

void CRVNVideoPlayerMessageOverlay::loadContent()
{
    setBackgroundColor(gfx::Color::black());
    m_title = ui::Label::create();
    m_title->setTextColor(gfx::Color::whiteColor());
    m_title->setTextAlignment(gfx::TextAlignment::Center);
    if (auto font = CRVNAppFonts::videoPlayerMessageOverlayTitle())
        m_title->setFont(*font);
    m_title->setLineBreakMode(gfx::LineBreakMode::WordWrapping);
    // Zero lifts the line limit, but the height stays at the 40 points set in setupConstraints.
    m_title->setNumberOfLines(0);

    m_desc = ui::TextView::create();
    m_desc->setBackgroundColor(gfx::Color::clear());
    m_desc->setEditable(false);

    addSubview(m_title);
    addSubview(m_desc);
    setHidden(true);
}

void CRVNVideoPlayerMessageOverlay::setupConstraints()
{
    // Constraints derived from the autoresizing mask would conflict with the ones added below.
    m_title->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_desc->setTranslatesAutoresizingMaskIntoConstraints(false);
    const ui::LayoutConstraint::ViewMap views { { "title", m_title }, { "desc", m_desc } };
    const ui::LayoutConstraint::MetricMap metrics { { "margin", kDescriptionMargin } };
    for (const char* format : { "H:|[title]|", "H:|-margin-[desc]-margin-|", "V:|-20-[title(40)][desc]" })
        addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
    // The cover's bottom lies 40 points below the description's: in a cover 300 high the
    // description runs from 60 (20 + 40) to 260.
    auto bottom = ui::LayoutConstraint::constraintWithItem(shared_from_this(), ui::LayoutAttribute::Bottom, ui::LayoutRelation::Equal,
        m_desc, ui::LayoutAttribute::Bottom, 1, kDescriptionMargin);
    // Below required priority, so in a cover lower than 100 points (20 + 40 + 40) this margin
    // gives way instead of conflicting with the fixed title height.
    bottom->setPriority(ui::kLayoutPriorityDefaultHigh);
    addConstraint(bottom);
}

void CRVNVideoPlayerMessageOverlay::showWithDescription(const std::string& text)
{
    showWithTitle(std::string(kDefaultTitle), text);
}

void CRVNVideoPlayerMessageOverlay::showWithTitle(const std::string& title, const std::string& text)
{
    m_title->setText(title);
    updateDescriptionTextWithText(text);
    setHidden(false);
}

void CRVNVideoPlayerMessageOverlay::updateDescriptionTextWithText(const std::string& text)
{
    gfx::ParagraphStyle style;
    style.alignment = gfx::TextAlignment::Center;
    style.lineSpacing = 3;
    const auto font = CRVNAppFonts::videoPlayerMessageOverlayDescription().value_or(gfx::Font::systemFontOfSize(15));
    // Only web links are tappable (the texts come from services and providers).
    addURLWithTappableText(*m_desc, text, style, font, gfx::Color::whiteColor(),
        [](const fnd::URL& url) { ui::Application::sharedApplication().openURL(url.absoluteString()); });
}
