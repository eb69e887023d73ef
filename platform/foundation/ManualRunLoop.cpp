#include "platform/foundation/ManualRunLoop.h"

namespace fnd::testing {

ManualRunLoop::ManualRunLoop()
    : m_clock(std::make_shared<ManualClock>())
{
    RunLoop::main().reset();
    RunLoop::main().setClock(m_clock);
}

ManualRunLoop::~ManualRunLoop()
{
    RunLoop::main().runUntilIdle(std::chrono::seconds(5)); // let workers finish before the clock goes
    RunLoop::main().reset();
    RunLoop::main().setClock(nullptr);
}

} // namespace fnd::testing
