// The icon-over-label button of the menu footer (schedule, settings): an icon at its image's size,
// centred 10 points above the button's middle, and a white label in "UniversLT-UltraCondensed" 13
// sized to its text, centred 20 points below the icon's centre. It is a plain view: its owner adds
// the tap recognizer. Main thread only.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNFooterButton : public ui::View {
public:
    static constexpr double kLabelFontSize = 13;
    // The icon's centre above the button's middle, and the label's below the icon's.
    static constexpr double kIconRise = 10;
    static constexpr double kLabelDrop = 20;

    // initWithText:andImage: (a missing image leaves the icon empty).
    static std::shared_ptr<CRVNFooterButton> create(const std::string& text, std::shared_ptr<gfx::Image> image);

    std::string className() const override { return "CRVNFooterButton"; }

    const std::shared_ptr<ui::ImageView>& buttonImageView() const { return m_buttonImageView; }
    const std::shared_ptr<ui::Label>& buttonLabel() const { return m_buttonLabel; }

    void layoutSubviews() override;

private:
    void loadContent(const std::string& text, std::shared_ptr<gfx::Image> image);

    std::shared_ptr<ui::ImageView> m_buttonImageView;
    std::shared_ptr<ui::Label> m_buttonLabel;
};
