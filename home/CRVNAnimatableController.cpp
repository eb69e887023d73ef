/*
 * Passes each transition step down to the child controllers and keeps a map of shared objects
 * under string keys, which is replaced as a whole, never edited in place.
 */
#include "home/CRVNAnimatableController.h"

void CRVNAnimatableController::manageChildAnimatableController(std::shared_ptr<CRVNAnimatableController> child)
{
    // A null child is dropped here, so the loops below can call each child without testing it.
    if (child)
        m_children.push_back(std::move(child));
}

// The children are copied first: a child may add children of its own while it hears a step.
void CRVNAnimatableController::animatorWillAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    for (const auto& child : std::vector(m_children))
        child->animatorWillAnimateWithTransitionType(animator, type);
}

void CRVNAnimatableController::animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    for (const auto& child : std::vector(m_children))
        child->animatorAnimateTransitionType(animator, type);
}

void CRVNAnimatableController::animatorDidAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    for (const auto& child : std::vector(m_children))
        child->animatorDidAnimateWithTransitionType(animator, type);
}

void CRVNAnimatableController::addAnimatableObjects(std::shared_ptr<void> object, const std::string& key)
{
    // The stored map is const, so even a one-key edit needs a copy. Erasing a key that is not
    // there changes nothing, though a new, equal map is still stored.
    auto objects = std::make_shared<AnimatableObjects>(*m_animatableObjects);
    if (object)
        (*objects)[key] = std::move(object);
    else
        objects->erase(key);
    m_animatableObjects = std::move(objects);
}
