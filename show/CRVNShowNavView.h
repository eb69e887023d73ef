// A ready-made show navigation view: a background image under back and share buttons (no actions)
// and a centred white title holding a sample show name. Nothing is laid out at creation: the
// creator sends setupConstraints once the view is in place. Main thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string_view>

class CRVNShowNavView : public ui::View {
public:
    static constexpr std::string_view kSampleShowName = "SHOW NAME";
    static constexpr double kTitleFontSize = 22;
    static constexpr double kTitleCenterOffset = 10;
    static constexpr double kButtonMargin = 20;

    // initWithBrushImage:
    static std::shared_ptr<CRVNShowNavView> create(std::shared_ptr<gfx::Image> brushImage);

    std::string className() const override { return "CRVNShowNavView"; }

    void setupConstraints();

    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return m_backgroundImageView; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& sharingButton() const { return m_sharingButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }

private:
    void loadWithBurshImage(std::shared_ptr<gfx::Image> brushImage);

    std::shared_ptr<ui::ImageView> m_backgroundImageView;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_sharingButton;
    std::shared_ptr<ui::Label> m_titleLabel;
};
