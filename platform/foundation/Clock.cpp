/*
 * Implements the real clock over the standard library's steady and system clocks, and the manual
 * one over two stored times behind a mutex.
 */
#include "platform/foundation/Clock.h"

namespace fnd {

TimePoint SystemClock::now() const
{
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

WallTime SystemClock::wallNow() const
{
    return std::chrono::time_point_cast<Duration>(std::chrono::system_clock::now());
}

ManualClock::ManualClock()
    : m_now(Duration(std::chrono::hours(1)))
    , m_wallNow(std::chrono::duration_cast<Duration>(std::chrono::seconds(1768478400))) // 2026-01-15T12:00:00Z
{
}

TimePoint ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

WallTime ManualClock::wallNow() const
{
    std::lock_guard lock(m_mutex);
    return m_wallNow;
}

void ManualClock::advance(Duration by)
{
    // Zero and negative steps are ignored, which keeps monotonic time from running backwards.
    if (by <= Duration::zero())
        return;
    std::lock_guard lock(m_mutex);
    m_now += by;
    m_wallNow += by;
}

void ManualClock::advanceTo(TimePoint when)
{
    std::lock_guard lock(m_mutex);
    if (when <= m_now)
        return;
    // Must come before m_now changes, or the difference would be zero: from 1:00 to 1:30, the
    // calendar gains 30 minutes.
    m_wallNow += when - m_now;
    m_now = when;
}

void ManualClock::setWallNow(WallTime when)
{
    std::lock_guard lock(m_mutex);
    // Later advances continue from this value.
    m_wallNow = when;
}

} // namespace fnd
