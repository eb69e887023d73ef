// What the navigation menu tells its owner (the home screen controller, the tablet show page): the
// menu never presents a screen itself, it reports the viewer's choice and the owner navigates.
// Every operation is optional: the menu sends one only when the delegate is set and answers it.
#pragma once

#include "content/QMForward.h"

#include <memory>
#include <string>

namespace ui {
class ViewController;
}

class CRVNMenuControllerDelegate {
public:
    // In declared order.
    enum class Operation {
        didTapOnMenuWhileClosed,
        menuTransitionOpenDidComplete,
        menuTransitionCloseDidComplete,
        menuTransitionOpenDidStart,
        didSelectMenuItemWithContent,
        menuTransitionWithProgress,
        didClickOnSchedule,
        didClickOnSettings,
        didClickOnSignIn,
        didClickOnSignOut,
        didClickOnSignOutFromSSO,
        didClickOnLiveTvButton,
        didClickOnLeftButton,
        didClickOnCloseButton,
        didClickOnProviderWatermarkWithProviderId,
        addViewController,
        didOpenMenu,
        didCloseMenu,
        didClickOnResumeWatching,
        didClickOnSearch,
    };

    virtual ~CRVNMenuControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    // Phone: a tap on the closed menu.
    virtual void didTapOnMenuWhileClosed() {}
    // Phone: the open and close animations finished; opening by toggle began.
    virtual void menuTransitionOpenDidComplete() {}
    virtual void menuTransitionCloseDidComplete() {}
    virtual void menuTransitionOpenDidStart() {}
    // A show row (tablet: after the menu has closed).
    virtual void didSelectMenuItemWithContent(const std::shared_ptr<QMContent>& /*content*/) {}
    // Phone: 0 closed to 1 open, while the menu moves.
    virtual void menuTransitionWithProgress(float /*progress*/) {}
    // The footer's schedule and settings buttons (phone; the tablet shows them itself).
    virtual void didClickOnSchedule() {}
    virtual void didClickOnSettings() {}
    // Sign-in once the reachability check passed; sign-out once confirmed and the check passed;
    // sign-out of a viewer signed in through the system's single sign-on.
    virtual void didClickOnSignIn() {}
    virtual void didClickOnSignOut() {}
    virtual void didClickOnSignOutFromSSO() {}
    // The live category (tablet: after closing).
    virtual void didClickOnLiveTvButton() {}
    // Tablet: the header's left button; the menu closing by toggle.
    virtual void didClickOnLeftButton() {}
    virtual void didClickOnCloseButton() {}
    // The footer's provider logo (tablet: after closing).
    virtual void didClickOnProviderWatermarkWithProviderId(const std::string& /*providerId*/) {}
    // Tablet: a left-panel view controller was installed; the owner adopts it as a child.
    virtual void addViewController(const std::shared_ptr<ui::ViewController>& /*viewController*/) {}
    virtual void didOpenMenu() {}
    virtual void didCloseMenu() {}
    // The resume-watching category (tablet: after closing).
    virtual void didClickOnResumeWatching() {}
    // Tablet: the header's search button, after closing.
    virtual void didClickOnSearch() {}
};
