// Holds the hero page's title label: the label hangs from the view's top, spans its width, and
// reaches 8 % below the view's bottom (the view's bottom is at 0.92 of the label's). The title is
// shown upper-cased, centred, white, at most two lines 10 points apart, in the hero title font,
// wrapped at the view's width.
// Main thread only; made with create() and owned by std::shared_ptr.
#pragma once

#include "home/CRVNHomeHeroInfoTitleLabel.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

class CRVNHomeHeroInfoTitleView : public ui::View {
public:
    static constexpr int kNumberOfLines = 2;
    static constexpr double kBottomMultiplier = 0.92;

    // The image is accepted for the callers' sake; the label draws its own underline image.
    static std::shared_ptr<CRVNHomeHeroInfoTitleView> create(const std::string& title, const std::shared_ptr<gfx::Image>& image);

    std::string className() const override { return "CRVNHomeHeroInfoTitleView"; }

    const std::shared_ptr<CRVNHomeHeroInfoTitleLabel>& titleLabel() const { return m_titleLabel; }

    // Nothing clears the label's text; a title sets it upper-cased with the title's style.
    void updateViewDataWithTitleText(const std::optional<std::string>& title);

    // The text as the label shows a title: upper-cased (also beyond ASCII).
    static std::string uppercased(const std::string& text);

    // Wraps the title at the width the view got.
    void layoutSubviews() override;

private:
    void loadContentWithTitle(const std::string& title);
    void setupConstraints();

    std::shared_ptr<CRVNHomeHeroInfoTitleLabel> m_titleLabel;
};
