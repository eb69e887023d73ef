// The title strip of the navigation menu: the title in upper case, teal, in
// "UniversLT-UltraCondensed" 18 on every device, 15 points from the left, with an underline image
// right under it that is always exactly as wide as the title text (it follows the label on every
// layout pass, keeping its own height). The menu view lays it out. Main thread only.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class CRVNHomeMenuTitleView : public ui::View {
public:
    static constexpr double kTitleFontSize = 18;
    static constexpr int kTitleLeft = 15;

    // initWithTitle:andUnderlineImage:
    static std::shared_ptr<CRVNHomeMenuTitleView> create(const std::string& title, std::shared_ptr<gfx::Image> underlineImage);

    std::string className() const override { return "CRVNHomeMenuTitleView"; }

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::ImageView>& underlineImageView() const { return m_underlineImageView; }

    // The label 15 from the left, directly above the underline, whose bottom is the view's bottom.
    // Calling it again replaces the earlier constraints.
    void setupConstraints();
    void layoutSubviews() override;

private:
    void loadContentWithTitle(const std::string& title, std::shared_ptr<gfx::Image> image);

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::ImageView> m_underlineImageView;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_titleConstraints;
};
