// The interactive overlay's web view: transparent over the player, it takes a touch only where the
// page's script interface says the page has an active area; every other touch goes to the views
// below it (the player and its controls).
#pragma once

#include "platform/ui/WebView.h"

#include <memory>

class ActiveAreaChecker;

class WwUIWebView : public ui::WebView {
public:
    using ui::WebView::WebView;

    std::string className() const override { return "WwUIWebView"; }

    const std::shared_ptr<ActiveAreaChecker>& activeAreaChecker() const { return m_activeAreaChecker; }
    void setActiveAreaChecker(std::shared_ptr<ActiveAreaChecker> checker) { m_activeAreaChecker = std::move(checker); }

    // Inside only at a point of an active area (the view's own coordinates); never without a checker.
    bool pointInside(gfx::Point point) const override;

private:
    std::shared_ptr<ActiveAreaChecker> m_activeAreaChecker;
};
