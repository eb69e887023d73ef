/*
 * Keeps the current activity in one shared slot that also owns it, so it lives on after its
 * publisher lets go. becomeCurrent fills the slot, invalidate empties it, and the queries read it.
 */
#include "platform/ui/PublishedUserActivity.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/TraceEvents.h"

namespace ui {

namespace {

std::shared_ptr<PublishedUserActivity>& currentSlot()
{
    static std::shared_ptr<PublishedUserActivity> current;
    return current;
}

} // namespace

bool PublishedUserActivity::supportsExternalMediaContentIdentifier()
{
    return fnd::Device::currentDevice().supportsUserActivities();
}

void PublishedUserActivity::becomeCurrent()
{
    if (!m_valid)
        return;
    // Needs an activity already owned by a shared_ptr; otherwise shared_from_this throws.
    currentSlot() = shared_from_this();
    trace("current");
}

void PublishedUserActivity::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    // A newer activity may hold the slot by now, and must keep it.
    if (currentSlot().get() == this)
        currentSlot().reset();
    trace("invalidated");
}

bool PublishedUserActivity::isCurrent() const
{
    return currentSlot().get() == this;
}

std::shared_ptr<PublishedUserActivity> PublishedUserActivity::currentActivity()
{
    return currentSlot();
}

void PublishedUserActivity::trace(const char* what) const
{
    if (fnd::isTracing())
        fnd::emitTraceEvent("user-activity", { { "what", what }, { "type", m_activityType }, { "id", m_externalMediaContentIdentifier } });
}

} // namespace ui
