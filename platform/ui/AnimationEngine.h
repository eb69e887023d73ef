// The keyed animation engine: runs property animations on objects, one animation per key per
// object, on the main run loop's clock.
//
// Adding an animation under a key that already runs on the object replaces it: the old one's
// completion is called with finished = false. Animations added during a turn of the run loop
// start on the engine's next turn (after the current task, so values set later in the same task
// are the ones a missing `fromValue` picks up) or at their begin time. While anything runs, the
// engine writes every animated property at 60 frames per second counted from the latest start of
// an animation, plus exactly at each animation's begin and end instant; so on a manual clock a
// test reads a timed animation's final value at its end time and mid-way values at whole frames
// (multiples of 1/60 s) after its start.
//
// The engine holds the animated objects weakly: an animation whose object is gone ends with
// finished = false. Completions run after the frame's values are written, and may add or remove
// animations.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class AnimationEngine {
public:
    static AnimationEngine& shared();
    // Seconds on the main run loop's clock: the time base of animations' begin times.
    static double currentMediaTime();

    template<typename T>
    void addAnimation(const std::shared_ptr<T>& object, std::shared_ptr<Animation> animation, std::string key)
    {
        addAnimationToObject(std::shared_ptr<void>(object, const_cast<void*>(static_cast<const void*>(object.get()))),
            std::move(animation), std::move(key));
    }
    void addAnimationToObject(std::shared_ptr<void> object, std::shared_ptr<Animation> animation, std::string key);

    // Ends the animation under `key` (finished = false); nothing when there is none.
    void removeAnimation(const void* object, std::string_view key);
    void removeAllAnimations(const void* object);
    std::shared_ptr<Animation> animationForKey(const void* object, std::string_view key) const;
    std::vector<std::string> animationKeys(const void* object) const;
    size_t animationCount() const { return m_entries.size(); }

    // Brings every animation to the run loop's current time (the frame schedule calls this).
    void tick();

    // Drops every animation without calling completions (a test starting afresh).
    void reset();

private:
    struct Entry {
        std::weak_ptr<void> object;
        const void* identity;
        std::string key;
        std::shared_ptr<Animation> animation;
        uint64_t run;
    };

    void finish(std::shared_ptr<Animation> animation, uint64_t run, bool finished);
    void scheduleNextTick();
    void detach(size_t index, bool finished);
    void ensureTickPosted();

    std::vector<Entry> m_entries;
    uint64_t m_nextRun = 0;
    bool m_tickPosted = false;
    bool m_hasOrigin = false;
    fnd::TimePoint m_frameOrigin {};
    std::shared_ptr<fnd::DelayedCall> m_nextFrame;
    fnd::TimePoint m_nextFrameTime {};
};

} // namespace ui
