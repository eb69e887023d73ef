#include "playback/Watchwith.h"

#include "platform/foundation/RunLoop.h"

Watchwith& Watchwith::sharedInstance()
{
    static Watchwith* instance = new Watchwith; // lives for the process
    return *instance;
}

void Watchwith::updateReducedAdsState(Completion completion)
{
    ++m_updateCount;
    // The shared instance lives for the process.
    fnd::RunLoop::main().post([this, completion = std::move(completion)] {
        if (completion)
            completion(m_reducedAdsState);
    });
}

void Watchwith::updateControlVisibility(bool visible)
{
    m_lastControlVisibility = visible;
}
