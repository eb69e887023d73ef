/*
 * Styles a title, gives it to an underlining label and takes its height from that label. create()
 * builds the label first, because the constraints refer to it; later titles go through
 * updateViewDataWithTitleText, which replaces text and style together. The height depends on the
 * wrapping and the wrapping on the width, so layoutSubviews feeds the width back to the label and
 * solves a second time.
 */
#include "home/CRVNHomeHeroInfoTitleView.h"

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutEngine.h"
#include "util/CRVNAppFonts.h"

#include <glib.h>

std::shared_ptr<CRVNHomeHeroInfoTitleView> CRVNHomeHeroInfoTitleView::create(const std::string& title, const std::shared_ptr<gfx::Image>&)
{
    auto view = std::make_shared<CRVNHomeHeroInfoTitleView>();
    view->loadContentWithTitle(title);
    view->setupConstraints();
    return view;
}

std::string CRVNHomeHeroInfoTitleView::uppercased(const std::string& text)
{
    // g_utf8_strup needs valid UTF-8. Other input, including text with a NUL inside, which fails
    // this test when a length is given, gets only its ASCII letters raised.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::string result = text;
        for (auto& c : result)
            c = static_cast<char>(g_ascii_toupper(c));
        return result;
    }
    gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    // The result may be longer than the input ("ß" becomes "SS") and is a fresh allocation, hence
    // the copy and g_free.
    std::string result(upper);
    g_free(upper);
    return result;
}

void CRVNHomeHeroInfoTitleView::loadContentWithTitle(const std::string& title)
{
    m_titleLabel = CRVNHomeHeroInfoTitleLabel::create();
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_titleLabel->setTextColor(gfx::Color::whiteColor());
    m_titleLabel->setNumberOfLines(kNumberOfLines);
    updateViewDataWithTitleText(title);
    addSubview(m_titleLabel);
}

void CRVNHomeHeroInfoTitleView::updateViewDataWithTitleText(const std::optional<std::string>& title)
{
    if (!title) {
        m_titleLabel->setAttributedText(std::nullopt);
        return;
    }
    gfx::ParagraphStyle style;
    style.lineSpacing = CRVNHomeHeroInfoTitleLabel::kLineSpacing;
    style.alignment = gfx::TextAlignment::Center;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    attributes.font = CRVNAppFonts::homeHeroViewTitle();
    m_titleLabel->setAttributedText(gfx::AttributedString(uppercased(*title), attributes));
}

void CRVNHomeHeroInfoTitleView::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const LayoutConstraint::ViewMap views { { "title", m_titleLabel } };
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[title]", 0, {}, views));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[title]|", 0, {}, views));
    // With the label's top at 0, a label 100 points tall makes the view 92.
    addConstraint(LayoutConstraint::constraintWithItem(shared_from_this(), LayoutAttribute::Bottom, LayoutRelation::Equal,
        m_titleLabel, LayoutAttribute::Bottom, kBottomMultiplier, 0));
}

void CRVNHomeHeroInfoTitleView::layoutSubviews()
{
    // The label learns its width from the layout only now: wrap the title at that width and solve
    // again, so the label is as tall as its wrapped lines (as a multi-line label sizes itself).
    const double width = bounds().width();
    // A width of 0 gives nothing to wrap at. Once the width is stored, a pass at the same width
    // stops here instead of solving again.
    if (width > 0 && m_titleLabel->preferredMaxLayoutWidth() != width) {
        m_titleLabel->setPreferredMaxLayoutWidth(width);
        ui::LayoutEngine::updateLayout(*this);
    }
}
