/*
 * Keeps animations of view properties as records of a start value, an end value, a start time and
 * a curve, and works out the value to show from the clock when asked. animateWithDuration() pushes
 * a block on a stack, propertyWillChange() notes old values in the top block, and once the block
 * has run they are compared with the model to make records. The records of one call share a Group,
 * which posts their completion once. Records are keyed by view address and property; an address
 * can be reused, so presentationValue() and isAnimating() also check the record's weak view.
 */
#include "platform/ui/ViewAnimation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationTimingFunction.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace ui {

namespace {

// Shared by the records of one animateWithDuration() call. With a move and a fade started
// together, live is 2; a later fade takes it to 1 and sets interrupted, the move runs on, and the
// end call then reports false.
struct Group {
    ViewAnimation::Completion completion;
    int live = 0;
    bool interrupted = false;
    bool completed = false;
    std::shared_ptr<fnd::DelayedCall> end;
};

struct Record {
    std::weak_ptr<const View> view;
    AnimationValue from;
    AnimationValue to;
    // The delay is already included, so a time before it means the old value still shows.
    fnd::TimePoint start;
    double duration = 0;
    AnimationTimingFunction timing = AnimationTimingFunction::easeInEaseOut();
    bool repeat = false;
    bool autoreverse = false;
    std::shared_ptr<Group> group;
};

// One property changed inside a block, with the value that was on screen just before its first
// change there.
struct Pending {
    std::weak_ptr<View> view;
    ViewAnimation::Property property;
    AnimationValue from;
};

struct Block {
    bool animated = true;
    std::vector<Pending> pending;
};

using Key = std::pair<const View*, ViewAnimation::Property>;

struct AnimationState {
    std::map<Key, Record> records;
    std::vector<Block> blocks;
};

AnimationState& animationState()
{
    static AnimationState s;
    return s;
}

void completeGroup(const std::shared_ptr<Group>& group, bool finished)
{
    if (group->completed)
        return;
    group->completed = true;
    // Dropping the last record early leaves the end call scheduled, so it is cancelled here. When
    // the end call itself comes here it has already cleared this field.
    if (auto end = std::exchange(group->end, nullptr))
        end->cancel();
    auto completion = std::exchange(group->completion, {});
    // Posted, not called, so client code does not run in the middle of a setter or of a loop over
    // the records.
    if (completion)
        fnd::RunLoop::main().post([completion = std::move(completion), finished] { completion(finished); });
}

// A record leaves before its end: its block can no longer finish.
void dropRecord(std::map<Key, Record>::iterator it)
{
    // This copy keeps the group alive, as the erased record may hold the last reference to it.
    auto group = it->second.group;
    animationState().records.erase(it);
    group->interrupted = true;
    if (--group->live <= 0)
        completeGroup(group, false);
}

AnimationTimingFunction curveFor(unsigned options)
{
    // Bits 16 and 17 hold the curve: ViewAnimationOptionCurveLinear is 3u << 16, which gives 3
    // here, and no curve bits give the default.
    switch ((options >> 16) & 0x3) {
    case 1:
        return AnimationTimingFunction::easeIn();
    case 2:
        return AnimationTimingFunction::easeOut();
    case 3:
        return AnimationTimingFunction::linear();
    default:
        return AnimationTimingFunction::easeInEaseOut();
    }
}

// Where a record stands at `now`: the fraction of the change shown (fill before the start).
double fractionAt(const Record& r, fnd::TimePoint now, bool& over)
{
    over = false;
    if (now < r.start)
        return 0;
    double elapsed = fnd::toSeconds(now - r.start);
    // Reached with a delay and no duration: the change shows whole once the delay has passed, and
    // the divisions below are kept from a zero divisor.
    if (r.duration <= 0) {
        over = true;
        return 1;
    }
    if (!r.repeat) {
        if (elapsed >= r.duration) {
            over = true;
            return 1;
        }
        return r.timing.value(elapsed / r.duration);
    }
    // With a duration of 2 s and autoreverse the cycle is 4 s. At 5 s the phase is 1 and the
    // progress 0.5 on the way out; at 7 s the phase is 3, and 1.5 folds back to 0.5. A repeating
    // record with a duration never reports that it is over.
    double cycle = r.duration * (r.autoreverse ? 2 : 1);
    double phase = std::fmod(elapsed, cycle);
    double progress = phase / r.duration;
    if (progress > 1)
        progress = 2 - progress;
    return r.timing.value(progress);
}

} // namespace

AnimationValue ViewAnimation::modelValue(const View& view, Property property)
{
    switch (property) {
    case Property::Center:
        return AnimationValue(view.center());
    case Property::Bounds:
        return AnimationValue(view.bounds());
    case Property::Transform:
        return AnimationValue(view.transform());
    case Property::Alpha:
        return AnimationValue(view.alpha());
    case Property::BackgroundColor:
        // A view without a background colour counts as clear, so there is a colour to interpolate
        // from or to.
        return AnimationValue(view.backgroundColor().value_or(gfx::Color::clear()));
    }
    return {};
}

void ViewAnimation::animateWithDuration(double duration, double delay, unsigned options,
    const std::function<void()>& animations, Completion completion)
{
    auto& s = animationState();
    // With neither duration nor delay the block is not animated: changes inside it note nothing
    // and drop running animations, and the call completes with true.
    s.blocks.push_back(Block { duration > 0 || delay > 0, {} });
    if (animations)
        animations();
    // Nested calls push and pop their own blocks, so the last one is this call's again.
    Block block = std::move(s.blocks.back());
    s.blocks.pop_back();

    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    auto& loop = fnd::RunLoop::main();
    auto start = loop.now() + fnd::fromSeconds(std::max(delay, 0.0));
    for (auto& p : block.pending) {
        auto view = p.view.lock();
        if (!view)
            continue;
        // The setters have already changed the model, so it now holds the value to end at.
        AnimationValue to = modelValue(*view, p.property);
        if (to == p.from)
            continue;
        Key key { view.get(), p.property };
        // A property has one record at a time. The replaced animation's group is marked
        // interrupted, and completes with false if this was its last record.
        if (auto it = s.records.find(key); it != s.records.end())
            dropRecord(it);
        Record r;
        r.view = view;
        r.from = p.from;
        r.to = to;
        r.start = start;
        r.duration = std::max(duration, 0.0);
        r.timing = curveFor(options);
        r.repeat = options & ViewAnimationOptionRepeat;
        r.autoreverse = options & ViewAnimationOptionAutoreverse;
        r.group = group;
        s.records[key] = std::move(r);
        ++group->live;
    }
    if (group->live == 0) {
        completeGroup(group, true);
        return;
    }
    // No end call is scheduled, so the completion comes only from dropRecord(), with false.
    if (options & ViewAnimationOptionRepeat)
        return; // runs until removed
    // The end is counted in whole nanoseconds: 0.25 s becomes 250,000,000.
    auto endTime = start + fnd::Duration(static_cast<int64_t>(std::llround(std::max(duration, 0.0) * 1e9)));
    // The group owns the end call, so a strong reference in its closure would keep both alive in a
    // circle.
    std::weak_ptr<Group> weakGroup = group;
    group->end = loop.postAt(endTime, [weakGroup] {
        auto g = weakGroup.lock();
        if (!g)
            return;
        // Cleared first, so that completeGroup() does not cancel the call that is running now.
        g->end.reset();
        auto& records = animationState().records;
        for (auto it = records.begin(); it != records.end();) {
            if (it->second.group == g)
                it = records.erase(it);
            else
                ++it;
        }
        completeGroup(g, !g->interrupted);
    });
}

void ViewAnimation::performWithoutAnimation(const std::function<void()>& actions)
{
    auto& s = animationState();
    // An unanimated block on top of the stack hides any animated one below it from
    // propertyWillChange().
    s.blocks.push_back(Block { false, {} });
    if (actions)
        actions();
    s.blocks.pop_back();
}

void ViewAnimation::propertyWillChange(View& view, Property property)
{
    auto& s = animationState();
    Key key { &view, property };
    // The change takes effect at once, so an animation still running on the property must not go
    // on covering it.
    if (s.blocks.empty() || !s.blocks.back().animated) {
        if (auto it = s.records.find(key); it != s.records.end())
            dropRecord(it);
        return;
    }
    auto& pending = s.blocks.back().pending;
    // Only the first change in a block is noted: alpha set to 0.5 and then to 0 animates once,
    // from the value shown before both.
    bool seen = std::any_of(pending.begin(), pending.end(),
        [&](const Pending& p) { return p.property == property && p.view.lock().get() == &view; });
    // Must run before the setter stores the new value. Taking the shown value and not the model's
    // lets a new animation go on from where a running one stands.
    if (!seen)
        pending.push_back(Pending { view.weak_from_this(), property, presentationValue(view, property) });
}

AnimationValue ViewAnimation::presentationValue(const View& view, Property property)
{
    auto& s = animationState();
    auto it = s.records.find(Key { &view, property });
    if (it == s.records.end() || it->second.view.lock().get() != &view)
        return modelValue(view, property);
    bool over = false;
    double fraction = fractionAt(it->second, fnd::RunLoop::main().now(), over);
    // The end time can pass before the end call has run; the model then already gives the right
    // value.
    if (over)
        return modelValue(view, property);
    return AnimationValue::interpolate(it->second.from, it->second.to, fraction);
}

gfx::Point ViewAnimation::presentationCenter(const View& view)
{
    return presentationValue(view, Property::Center).toPoint();
}

double ViewAnimation::presentationAlpha(const View& view)
{
    return presentationValue(view, Property::Alpha).toDouble();
}

gfx::Rect ViewAnimation::presentationFrame(const View& view)
{
    gfx::Point center = presentationCenter(view);
    gfx::Size size = presentationValue(view, Property::Bounds).toRect().size;
    gfx::AffineTransform t = presentationValue(view, Property::Transform).toTransform();
    // The bounding box of the transformed bounds around the centre (anchor point in the middle).
    double hw = size.width / 2, hh = size.height / 2;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    // Each corner is taken relative to the centre. Bounds of 100 by 40 turned by 90 degrees give
    // corners at 20 to either side and 50 up and down, so a box of 40 by 100.
    for (double sx : { -hw, hw }) {
        for (double sy : { -hh, hh }) {
            double x = t.a * sx + t.c * sy + t.tx, y = t.b * sx + t.d * sy + t.ty;
            // The first corner sets the limits; starting from 0 would stretch the box to the
            // centre when a translation moves all the corners to one side.
            minX = first ? x : std::min(minX, x);
            maxX = first ? x : std::max(maxX, x);
            minY = first ? y : std::min(minY, y);
            maxY = first ? y : std::max(maxY, y);
            first = false;
        }
    }
    return { center.x + minX, center.y + minY, maxX - minX, maxY - minY };
}

bool ViewAnimation::isAnimating(const View& view, Property property)
{
    auto& s = animationState();
    auto it = s.records.find(Key { &view, property });
    return it != s.records.end() && it->second.view.lock().get() == &view;
}

bool ViewAnimation::anyAnimating()
{
    // A view gone while it animated leaves its record until its block ends: it shows nothing.
    const auto& records = animationState().records;
    return std::any_of(records.begin(), records.end(), [](const auto& entry) { return !entry.second.view.expired(); });
}

std::vector<std::shared_ptr<const View>> ViewAnimation::animatingViews()
{
    std::vector<std::shared_ptr<const View>> views;
    for (const auto& [key, record] : animationState().records) {
        auto view = record.view.lock();
        // The map sorts by view address first, so the records of one view are neighbours and
        // comparing with the last view found is enough to avoid duplicates.
        if (view && (views.empty() || views.back() != view))
            views.push_back(std::move(view));
    }
    return views;
}

bool ViewAnimation::hasAnimations(const View& view)
{
    for (auto p : { Property::Center, Property::Bounds, Property::Transform, Property::Alpha, Property::BackgroundColor }) {
        if (isAnimating(view, p))
            return true;
    }
    return false;
}

void ViewAnimation::removeAllAnimations(const View& view)
{
    auto& s = animationState();
    for (auto p : { Property::Center, Property::Bounds, Property::Transform, Property::Alpha, Property::BackgroundColor }) {
        auto it = s.records.find(Key { &view, p });
        // dropRecord() only posts completions, so no client code changes the records during this
        // loop.
        if (it != s.records.end())
            dropRecord(it);
    }
}

} // namespace ui
