#include "platform/foundation/Timer.h"

namespace fnd {

namespace {
// Foundation raises a repeating timer's interval of zero or less to 0.1 ms; we do the same so that
// a repeating timer can never spin the loop.
constexpr Duration kMinimumRepeatInterval = std::chrono::microseconds(100);
}

Timer::Timer(Duration interval, bool repeats, Block block, RunLoop& loop)
    : m_interval(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, Duration::zero()))
    , m_repeats(repeats)
    , m_block(std::move(block))
    , m_loop(loop)
{
}

std::shared_ptr<Timer> Timer::scheduledTimerWithTimeInterval(Duration interval, bool repeats, Block block)
{
    auto& loop = RunLoop::main();
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(block), loop);
    timer->m_fireDate = loop.now() + timer->m_interval;
    timer->schedule();
    return timer;
}

void Timer::schedule()
{
    // The run loop holds the timer strongly through this task until it fires or is invalidated.
    m_pending = m_loop.postAt(m_fireDate, [self = shared_from_this()] {
        if (!self->m_valid)
            return;
        if (self->m_repeats) {
            auto now = self->m_loop.now();
            do
                self->m_fireDate += self->m_interval;
            while (self->m_fireDate <= now);
            self->schedule();
            auto block = self->m_block; // the block may invalidate the timer and drop its own copy
            if (block)
                block(*self);
        } else {
            self->m_valid = false;
            self->m_pending.reset();
            auto block = std::exchange(self->m_block, {});
            if (block)
                block(*self);
        }
    });
}

void Timer::invalidate()
{
    if (!m_valid)
        return;
    m_valid = false;
    if (auto pending = std::exchange(m_pending, nullptr))
        pending->cancel();
    m_block = {};
}

void Timer::fire()
{
    if (!m_valid)
        return;
    if (m_repeats) {
        auto block = m_block;
        if (block)
            block(*this);
        return;
    }
    auto self = shared_from_this();
    auto block = m_block;
    invalidate();
    if (block)
        block(*self);
}

} // namespace fnd
