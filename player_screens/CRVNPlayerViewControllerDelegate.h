// What a player screen tells the screen that presented it (home screen, show page, ...), every
// operation optional: after the player dismissed itself, checkIfUserIsStillLoggedIn comes first,
// then the back of the live or the on-demand player. A presenter that answers only some of them
// says so in answers().
#pragma once

#include <memory>

class QMContent;

class CRVNPlayerViewControllerDelegate {
public:
    // In declared order.
    enum class Operation {
        checkIfUserIsStillLoggedIn,
        didSelectShowWithContent,
        didSelectBackFromLivePlayer,
        didSelectBackFromVODPlayer,
    };

    virtual ~CRVNPlayerViewControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void checkIfUserIsStillLoggedIn() {}
    virtual void didSelectShowWithContent(const std::shared_ptr<QMContent>& /*content*/) {}
    virtual void didSelectBackFromLivePlayer() {}
    virtual void didSelectBackFromVODPlayer() {}
};
