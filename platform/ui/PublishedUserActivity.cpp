#include "platform/ui/PublishedUserActivity.h"

namespace ui {

namespace {

std::shared_ptr<PublishedUserActivity>& currentSlot()
{
    static std::shared_ptr<PublishedUserActivity> current;
    return current;
}

} // namespace

void PublishedUserActivity::becomeCurrent()
{
    if (m_valid)
        currentSlot() = shared_from_this();
}

void PublishedUserActivity::invalidate()
{
    m_valid = false;
    if (currentSlot().get() == this)
        currentSlot().reset();
}

bool PublishedUserActivity::isCurrent() const
{
    return currentSlot().get() == this;
}

std::shared_ptr<PublishedUserActivity> PublishedUserActivity::currentActivity()
{
    return currentSlot();
}

} // namespace ui
