// Work that may be asked for from any thread (the sign-in service's callbacks and notifications
// arrive on the thread on which it sets its status) but must touch views: it runs at once on the
// main thread, else on the main queue.
#pragma once

#include "platform/foundation/RunLoop.h"

#include <functional>

inline void runOnMainThread(std::function<void()> work)
{
    if (fnd::isMainThread())
        work();
    else
        fnd::RunLoop::main().post(std::move(work));
}
