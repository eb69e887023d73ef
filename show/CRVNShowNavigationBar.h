// The phone show page's title bar: a dark blurred strip, 65 points tall, with the show's name in
// white capitals. The label is set once, at creation; a later setTitle changes only the stored
// string. The page places, shows and hides the bar. Main thread only.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/VisualEffectView.h"

#include <memory>
#include <string>

class CRVNShowNavigationBar : public ui::View {
public:
    static constexpr double kBarHeight = 65;
    static constexpr double kTitleFontSize = 24;
    static constexpr double kTitleCenterOffset = 2;
    static constexpr double kTitleWidthRatio = 0.7;

    // initWithTitle:
    static std::shared_ptr<CRVNShowNavigationBar> create(std::string title);

    std::string className() const override { return "CRVNShowNavigationBar"; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    const std::shared_ptr<ui::VisualEffectView>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }

private:
    void loadContent();
    void setupConstraints();

    std::shared_ptr<ui::VisualEffectView> m_backgroundView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::string m_title;
};
