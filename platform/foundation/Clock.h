// The time source of the run loop. The program reads the system clock; tests and the runner's
// --virtual-time mode read a ManualClock whose time moves only when the run loop (or a test)
// advances it. Nothing else in the code base reads std::chrono clocks directly: whatever needs
// "now" (timers, dates, animations, sessions) asks the main run loop's clock, so a test controls it.
#pragma once

#include <chrono>
#include <mutex>

namespace fnd {

using Duration = std::chrono::nanoseconds;
using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;
using WallTime = std::chrono::time_point<std::chrono::system_clock, Duration>;

// Seconds as a double, the unit of most intervals in the application's texts.
using Seconds = std::chrono::duration<double>;

inline Duration fromSeconds(double seconds)
{
    return std::chrono::duration_cast<Duration>(Seconds(seconds));
}

inline double toSeconds(Duration d) { return std::chrono::duration_cast<Seconds>(d).count(); }

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time: timers and intervals.
    virtual TimePoint now() const = 0;
    // Calendar time: dates, time stamps on events.
    virtual WallTime wallNow() const = 0;
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override;
    WallTime wallNow() const override;
};

// Time stands still until advanced. Monotonic and calendar time advance together.
// Safe to read from worker threads.
class ManualClock final : public Clock {
public:
    // The calendar starts at 2026-01-15 12:00:00 UTC unless set otherwise.
    ManualClock();

    TimePoint now() const override;
    WallTime wallNow() const override;
    bool isManual() const override { return true; }

    void advance(Duration by);
    void advanceTo(TimePoint when); // never moves backwards
    void setWallNow(WallTime when); // moves the calendar only

private:
    mutable std::mutex m_mutex;
    TimePoint m_now;
    WallTime m_wallNow;
};

} // namespace fnd
