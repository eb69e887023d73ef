// What a display needs to know of the main run loop: how much work it has done (tasks and
// scheduled items run), and a call after every pass of RunLoop::runReady() that ran work, so that it
// draws what that work changed and nothing while the loop is idle. Main thread only.
#pragma once

#include "platform/foundation/RunLoop.h"

#include <cstdint>

namespace fnd {

uint64_t mainRunLoopWorkCount();
// One observer at a time; an empty task removes it.
void setMainRunLoopWorkObserver(Task observer);

} // namespace fnd
