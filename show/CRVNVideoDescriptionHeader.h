// A ready-made header for describing a video: a small title over a main title, with a share button
// at the top right (no action attached). Nothing is laid out at creation: the creator adds the view
// to its superview and then sends setupConstraints. Main thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

class CRVNVideoDescriptionHeader : public ui::View {
public:
    static constexpr double kMargin = 22;
    static constexpr int kShareButtonWidth = 17;
    static constexpr int kShareButtonHeight = 22;
    static constexpr double kMainTitleBottomMargin = 18;
    static gfx::Color textColor() { return gfx::Color::rgb255(37, 37, 37); }

    // initWithTitle:andMainVisualTitle:
    static std::shared_ptr<CRVNVideoDescriptionHeader> create(const std::string& title, const std::string& mainVisualTitle);

    std::string className() const override { return "CRVNVideoDescriptionHeader"; }

    void setupConstraints();

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& mainVisualTitleLabel() const { return m_mainVisualTitleLabel; }
    const std::shared_ptr<ui::Button>& shareButton() const { return m_shareButton; }

private:
    void loadContentWithTitle(const std::string& title, const std::string& mainVisualTitle);
    void setupShareConstraints();
    void setupTitleLabelConstraints();
    void setupMainVisualTitleLabelConstraints();

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_mainVisualTitleLabel;
    std::shared_ptr<ui::Button> m_shareButton;
};
