// The busy overlay a screen lays over one of its views while it waits for data: black at 0.4
// alpha, filling the view, with a white standard-size activity indicator spinning at its centre.
// Callers keep no reference: they show it on a view and later hide it from that view.
//
// showLoadingForView adds one overlay as the view's topmost subview, pinned to its four edges, and
// fades it in over 0.2 s; with an overlay already there it adds nothing. hideLoadingForView fades
// the overlay out over 0.2 s and removes it once faded. Showing again while an overlay is still
// fading out takes that overlay back: its removal is called off and it fades in again, so the view
// keeps exactly one overlay. Only the view's direct subviews are searched, topmost first.
// Main thread only.
#pragma once

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRVNLoadingIndicatorView : public ui::View {
public:
    static constexpr double kFadeDuration = 0.2;
    static constexpr double kBackgroundAlpha = 0.4;

    // init: the background, alpha 0, the indicator started and centred.
    static std::shared_ptr<CRVNLoadingIndicatorView> create();

    std::string className() const override { return "CRVNLoadingIndicatorView"; }

    const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const { return m_indicatorView; }
    // Fading out, to be removed when the fade ends.
    bool isHiding() const { return m_hiding; }

    static void showLoadingForView(const std::shared_ptr<ui::View>& view);
    static void hideLoadingForView(const std::shared_ptr<ui::View>& view);
    // The overlay among the view's direct subviews, topmost first; nothing when there is none.
    static std::shared_ptr<CRVNLoadingIndicatorView> loadingViewForView(const ui::View& view);

private:
    void loadContent();
    void setupConstraints();
    void fadeIn();

    std::shared_ptr<ui::ActivityIndicatorView> m_indicatorView;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_fillConstraints; // held by the covered view
    uint64_t m_fade = 0; // counts fades: a fade-out's end removes the overlay only if no fade came after it
    bool m_hiding = false;
};
