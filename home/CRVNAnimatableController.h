// Base of every screen controller: the object that builds a full-screen screen's views and runs its
// animations, held by the screen's view controller (`controller` of CRVNAnimatableViewController).
// It hears the three steps of a transition that a CRVNAnimator drives (animate, will animate, did
// animate) and hands each, with the same arguments, to the child controllers it manages, in the
// order they were added. A screen controller overrides the steps, calls the base first, and then
// acts on the animator's exact class. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class CRVNAnimator;

// Which side of a transition a callback is about.
enum class CRVNTransitionType {
    Entered = 0, // the screen being entered (the "to" side)
    Left = 1, // the screen being left (the "from" side)
};

class CRVNAnimatableController : public std::enable_shared_from_this<CRVNAnimatableController> {
public:
    using AnimatableObjects = std::map<std::string, std::shared_ptr<void>>;

    virtual ~CRVNAnimatableController() = default;

    // Adds a child that hears every transition callback after this controller. There is no test
    // for duplicates: a child added twice hears each callback twice. Children are never removed.
    void manageChildAnimatableController(std::shared_ptr<CRVNAnimatableController> child);
    const std::vector<std::shared_ptr<CRVNAnimatableController>>& childrenAnimatableControllers() const { return m_children; }

    // The transition steps; the base hands them to the children in order of addition.
    virtual void animatorWillAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type);
    virtual void animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type);
    virtual void animatorDidAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type);

    // Stores the object under the key in a fresh copy of the objects (nothing removes the key), so
    // that a copy handed out before stays as it was.
    void addAnimatableObjects(std::shared_ptr<void> object, const std::string& key);
    std::shared_ptr<const AnimatableObjects> animatableObjects() const { return m_animatableObjects; }

private:
    std::vector<std::shared_ptr<CRVNAnimatableController>> m_children;
    std::shared_ptr<const AnimatableObjects> m_animatableObjects = std::make_shared<const AnimatableObjects>();
};
