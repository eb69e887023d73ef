// One button of the programme panel's button bar: a 15 x 15 icon left of a teal label, the pair
// (the content container) centred vertically in the button and, horizontally, either centred or
// 15 pt from the button's left. The bar places the button and listens for its taps.
//
// Main thread only; made with create().
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNLivePlayerDescriptionButton : public ui::View {
public:
    static constexpr double kImageSide = 15;
    static constexpr double kLeftInset = 15;

    // initWithText:andImage:
    static std::shared_ptr<CRVNLivePlayerDescriptionButton> create(const std::string& text, std::shared_ptr<gfx::Image> image);

    std::string className() const override { return "CRVNLivePlayerDescriptionButton"; }

    const std::shared_ptr<ui::View>& contentContainer() const { return m_contentContainer; }
    const std::shared_ptr<ui::Label>& buttonLabel() const { return m_buttonLabel; }
    const std::shared_ptr<ui::ImageView>& buttonImageView() const { return m_buttonImageView; }
    // The current horizontal link of the content: centre to centre, or left edge 15 pt in.
    const std::shared_ptr<ui::LayoutConstraint>& alignmentConstraint() const { return m_alignmentConstraint; }

    void alignToTheCenter();
    void alignToLeft();

private:
    void loadContentWithText(const std::string& text, std::shared_ptr<gfx::Image> image);
    void setupConstraint();
    void replaceAlignment(std::shared_ptr<ui::LayoutConstraint> constraint);

    std::shared_ptr<ui::View> m_contentContainer;
    std::shared_ptr<ui::Label> m_buttonLabel;
    std::shared_ptr<ui::ImageView> m_buttonImageView;
    std::shared_ptr<ui::LayoutConstraint> m_alignmentConstraint;
};
