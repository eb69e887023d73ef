/*
 * Drives keyed animations of objects from the main run loop, with one list of entries and at most
 * one pending frame timer. Adding an animation appends an entry and posts a tick; the tick starts
 * animations that are due, writes their current values, collects the finished ones and then calls
 * their completions. scheduleNextTick picks the next wake-up, a 60 Hz frame or an earlier begin or
 * end, and stops the timer when the list is empty. Completions and property writers may call back
 * into the engine, so the loops search again or stop after such calls.
 */
#include "platform/ui/AnimationEngine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ui {

namespace {

constexpr double kFramesPerSecond = 60;

fnd::TimePoint timePointFromMediaTime(double mediaTime)
{
    return fnd::TimePoint(fnd::Duration(static_cast<int64_t>(std::llround(mediaTime * 1e9))));
}

} // namespace

AnimationEngine& AnimationEngine::shared()
{
    static AnimationEngine engine;
    return engine;
}

double AnimationEngine::currentMediaTime()
{
    // Uses the same run loop clock as tick, so begin times computed from this value compare
    // directly with the tick's time.
    return fnd::toSeconds(fnd::RunLoop::main().now().time_since_epoch());
}

// Throws on a null object or animation before anything changes. An animation already running under
// the same object and key is removed first, and its completion gets finished = false before the
// new entry is in the list.
void AnimationEngine::addAnimationToObject(std::shared_ptr<void> object, std::shared_ptr<Animation> animation, std::string key)
{
    if (!animation || !object)
        throw std::invalid_argument("AnimationEngine::addAnimation: no animation or no object");

    // One run per animation object: adding it again restarts it.
    if (animation->m_attached) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].animation == animation) {
                detach(i, false);
                break;
            }
        }
    }
    // The address serves only for comparison; tick locks the entry's object pointer before using
    // the object.
    const void* identity = object.get();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].identity == identity && m_entries[i].key == key) {
            detach(i, false);
            break;
        }
    }

    animation->m_attached = true;
    animation->m_started = false;
    // The run number tells this run apart from earlier ones of the same animation object.
    animation->m_run = ++m_nextRun;
    m_entries.push_back(Entry { object, identity, std::move(key), animation, animation->m_run });
    ensureTickPosted();
}

// Takes the entry out of the list before its completion runs, so the completion sees the list
// without it and may change it. Indexes held by the caller may be stale afterwards, which is why
// callers leave their loops at once.
void AnimationEngine::detach(size_t index, bool finished)
{
    Entry entry = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    finish(std::move(entry.animation), entry.run, finished);
    if (m_entries.empty())
        scheduleNextTick();
}

void AnimationEngine::finish(std::shared_ptr<Animation> animation, uint64_t run, bool finished)
{
    // An animation that ended as run 5 may have been restarted as run 6 by another completion of
    // the same tick. Finishing run 5 must then leave m_attached set for run 6.
    if (animation->m_run == run)
        animation->m_attached = false;
    auto completion = animation->completionBlock(); // it may replace its own completion
    if (completion)
        completion(*animation, finished);
}

void AnimationEngine::removeAnimation(const void* object, std::string_view key)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].identity == object && m_entries[i].key == key) {
            detach(i, false);
            return;
        }
    }
}

void AnimationEngine::removeAllAnimations(const void* object)
{
    // The keys are copied first because each removal calls a completion that may alter the list; a
    // key that has gone by then is simply not found.
    std::vector<std::string> keys = animationKeys(object);
    for (const auto& key : keys)
        removeAnimation(object, key);
}

std::shared_ptr<Animation> AnimationEngine::animationForKey(const void* object, std::string_view key) const
{
    for (const auto& entry : m_entries) {
        if (entry.identity == object && entry.key == key)
            return entry.animation;
    }
    return nullptr;
}

std::vector<std::string> AnimationEngine::animationKeys(const void* object) const
{
    std::vector<std::string> keys;
    for (const auto& entry : m_entries) {
        if (entry.identity == object)
            keys.push_back(entry.key);
    }
    return keys;
}

// Several additions in one turn share a single posted tick. The flag is cleared before tick runs,
// so an animation added during the tick posts another.
void AnimationEngine::ensureTickPosted()
{
    if (m_tickPosted)
        return;
    m_tickPosted = true;
    fnd::RunLoop::main().post([this] {
        m_tickPosted = false;
        tick();
    });
}

void AnimationEngine::tick()
{
    auto now = fnd::RunLoop::main().now();
    struct Done {
        std::shared_ptr<Animation> animation;
        uint64_t run;
        bool finished;
    };
    std::vector<Done> done;

    // Property writers may add or remove animations: walk a snapshot and find each entry again.
    std::vector<uint64_t> runs;
    runs.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        runs.push_back(entry.run);
    for (uint64_t run : runs) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [run](const Entry& e) { return e.run == run; });
        if (it == m_entries.end())
            continue;
        auto object = it->object.lock();
        auto animation = it->animation;
        // The object is gone, so there is nothing to write to; the entry ends with finished =
        // false.
        if (!object) {
            done.push_back({ animation, run, false });
            m_entries.erase(it);
            continue;
        }
        if (!animation->m_started) {
            // A begin time still ahead leaves the entry waiting, and scheduleNextTick arranges a
            // wake-up for it.
            if (animation->beginTime() > 0 && now < timePointFromMediaTime(animation->beginTime()))
                continue;
            const auto& property = animation->property();
            // The start value has to be settled before didStart, which receives the animation with
            // m_from filled in. Without a fromValue or a property to read, it falls back to
            // toValue.
            if (animation->fromValue())
                animation->m_from = *animation->fromValue();
            else
                animation->m_from = property ? property->read(object.get()) : animation->toValue();
            animation->m_started = true;
            animation->didStart(now);
            // Frames count from the latest start, so each animation is sampled at whole frames.
            m_frameOrigin = now;
            m_hasOrigin = true;
        }
        bool finished = false;
        AnimationValue value = animation->valueAt(now, finished);
        if (const auto& property = animation->property())
            property->write(object.get(), value);
        if (finished) {
            // The write may have removed this entry, and detach has then already called the
            // completion. Only an entry still in the list is added to done, so the run isn't
            // reported twice.
            auto again = std::find_if(m_entries.begin(), m_entries.end(), [run](const Entry& e) { return e.run == run; });
            if (again != m_entries.end()) {
                m_entries.erase(again);
                done.push_back({ animation, run, true });
            }
        }
    }

    // Completions wait until all entries have been walked, so they run after this tick's values
    // are written.
    for (auto& item : done)
        finish(std::move(item.animation), item.run, item.finished);
    scheduleNextTick();
}

void AnimationEngine::scheduleNextTick()
{
    auto& loop = fnd::RunLoop::main();
    if (m_entries.empty()) {
        if (auto pending = std::exchange(m_nextFrame, nullptr))
            pending->cancel();
        m_hasOrigin = false;
        return;
    }
    auto now = loop.now();
    if (!m_hasOrigin) {
        m_frameOrigin = now;
        m_hasOrigin = true;
    }

    // The next frame of the 60 Hz rhythm...
    auto elapsed = (now - m_frameOrigin).count();
    auto frameAt = [this](int64_t k) {
        return m_frameOrigin + fnd::Duration(static_cast<int64_t>(std::llround(k * 1e9 / kFramesPerSecond)));
    };
    // Frames are computed from the origin, so rounding doesn't add up. At 20,000,000 ns elapsed,
    // 1.2 frames have passed, k is 2 and the next frame is at 33,333,333 ns.
    int64_t k = static_cast<int64_t>(std::floor(elapsed * kFramesPerSecond / 1e9)) + 1;
    // Frame times are rounded to whole nanoseconds: at exactly 33,333,333 ns the division gives
    // just under 2, so k comes out as 2 again. The loop moves on to 3, or the timer would be set
    // for the present instant.
    while (frameAt(k) <= now)
        ++k;
    fnd::TimePoint next = frameAt(k);
    // ...or an animation's begin or end, when sooner.
    for (const auto& entry : m_entries) {
        std::optional<fnd::TimePoint> event;
        if (!entry.animation->m_started) {
            if (entry.animation->beginTime() > 0)
                event = timePointFromMediaTime(entry.animation->beginTime());
        } else {
            event = entry.animation->endTime();
        }
        // An animation ending at 25 ms with the next frame at 33.3 ms gets a tick at 25 ms, so it
        // ends on time. Events not after now are left out.
        if (event && *event > now && *event < next)
            next = *event;
    }

    // A timer already set for this very time is kept; otherwise it is cancelled below before a new
    // one is made.
    if (m_nextFrame && !m_nextFrame->isCancelled() && m_nextFrameTime == next)
        return;
    if (auto pending = std::exchange(m_nextFrame, nullptr))
        pending->cancel();
    m_nextFrameTime = next;
    m_nextFrame = loop.postAt(next, [this] {
        m_nextFrame.reset();
        tick();
    });
}

// Drops all entries without calling their completions. The run counter keeps counting, so later
// runs don't reuse old numbers.
void AnimationEngine::reset()
{
    for (auto& entry : m_entries)
        entry.animation->m_attached = false;
    m_entries.clear();
    if (auto pending = std::exchange(m_nextFrame, nullptr))
        pending->cancel();
    m_tickPosted = false;
    m_hasOrigin = false;
}

} // namespace ui
