// The tablet show page's brush bar: a teal band that fills the bar (whose height the page gives) with,
// for any type but 1, the tune-in text in white capitals at its left and the "Sponsored by" row of the
// show page's display ad at its right. The sponsor row stays hidden until its ad has loaded, so a bar
// whose ad never loads shows the tune-in text alone. Type 1 (a promotion's page) is the band alone.
// Main thread only.
#pragma once

#include "platform/ui/Label.h"
#include "playback/CRVNSponsorView.h"

#include <memory>
#include <optional>
#include <string>

class CRVNShowBrushView : public ui::View {
public:
    // The type that shows the band alone.
    static constexpr int kBandOnlyType = 1;
    static constexpr double kSideMargin = 30;
    static constexpr double kSponsorGap = 4;
    static constexpr double kSponsorFontSize = 13;
    static constexpr std::string_view kSponsorTitle = "Sponsored by";

    static gfx::Color bandColor() { return gfx::Color::rgb255(9, 183, 194); }

    // initWithBrushBarType:andTuneInText:
    static std::shared_ptr<CRVNShowBrushView> create(int brushBarType, const std::optional<std::string>& tuneInText);

    std::string className() const override { return "CRVNShowBrushView"; }

    // Sets the tune-in label's text, upper-cased; none empties it.
    void setTuneInLabelText(const std::optional<std::string>& text);

    const std::shared_ptr<ui::View>& brushBackgroundView() const { return m_brushBackgroundView; }
    // None for type 1.
    const std::shared_ptr<ui::Label>& tuneInLabel() const { return m_tuneInLabel; }
    const std::shared_ptr<CRVNSponsorView>& sponsorView() const { return m_sponsorView; }

private:
    void loadContentWithBrushBarType(int brushBarType, const std::optional<std::string>& tuneInText);
    void setupConstraintsWithBrushBarType(int brushBarType);

    std::shared_ptr<ui::View> m_brushBackgroundView;
    std::shared_ptr<ui::Label> m_tuneInLabel;
    std::shared_ptr<CRVNSponsorView> m_sponsorView;
};
