// Puts the main run loop on a manual clock for the lifetime of this object (tests, and the runner's
// --virtual-time). The loop starts empty; on destruction the system clock comes back and anything
// still scheduled is dropped.
#pragma once

#include "platform/foundation/RunLoop.h"

#include <memory>

namespace fnd::testing {

class ManualRunLoop {
public:
    ManualRunLoop();
    ~ManualRunLoop();
    ManualRunLoop(const ManualRunLoop&) = delete;
    ManualRunLoop& operator=(const ManualRunLoop&) = delete;

    RunLoop& loop() { return RunLoop::main(); }
    ManualClock& clock() { return *m_clock; }

    void runFor(Duration d) { loop().runFor(d); }
    void runFor(double seconds) { loop().runFor(fromSeconds(seconds)); }
    bool runUntilIdle() { return loop().runUntilIdle(); }
    bool runUntil(const std::function<bool()>& done, Duration clockBudget = std::chrono::hours(1))
    {
        return loop().runUntil(done, clockBudget);
    }
    TimePoint now() const { return m_clock->now(); }

private:
    std::shared_ptr<ManualClock> m_clock;
};

} // namespace fnd::testing
