// One-shot and repeating timers on the main run loop, shaped like Foundation's scheduled timers.
// The run loop keeps a scheduled timer alive until it is invalidated (or, for a one-shot timer,
// until it has fired); owners keep a handle to invalidate it. A one-shot timer is no longer valid
// when its block runs, so the block may schedule a new one. A repeating timer fires at
// start + n x interval; when the loop was late it fires once and keeps its rhythm.
#pragma once

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>

namespace fnd {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Block = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduledTimerWithTimeInterval(Duration interval, bool repeats, Block block);
    static std::shared_ptr<Timer> scheduledTimerWithTimeInterval(double seconds, bool repeats, Block block)
    {
        return scheduledTimerWithTimeInterval(fromSeconds(seconds), repeats, std::move(block));
    }

    // Stops the timer for good; harmless twice.
    void invalidate();
    bool isValid() const { return m_valid; }
    // Runs the block now; a one-shot timer is then invalidated, a repeating one keeps its schedule.
    void fire();

    Duration timeInterval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    TimePoint fireDate() const { return m_fireDate; }

    Timer(Duration interval, bool repeats, Block block, RunLoop& loop);

private:
    void schedule();

    Duration m_interval;
    bool m_repeats;
    Block m_block;
    RunLoop& m_loop;
    bool m_valid = true;
    TimePoint m_fireDate;
    std::shared_ptr<DelayedCall> m_pending;
};

} // namespace fnd
