/*
 * Runs posted tasks and timed calls on one thread, while other threads hand in work under a mutex.
 * The different ways of running all repeat one pass over ready work, then decide whether to
 * return, sleep or move a manual clock forward. Changes that can matter to a sleeping loop raise a
 * wake counter under the lock; the loop reads that counter before it examines its state and sleeps
 * only while it is unchanged. Tasks are run with the mutex released, so they can post, schedule or
 * quit themselves.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/RunLoopWork.h"

namespace fnd {

namespace {
// Belongs to the thread, not to a loop: while it is set, now() of any RunLoop called on this
// thread returns it.
thread_local std::optional<TimePoint> t_heldTime;
} // namespace

TimePoint RunLoop::now() const
{
    return t_heldTime ? *t_heldTime : clock().now();
}

// Keeps the earlier held time, so holds can nest: holding 5 and then 8 reads 8, then 5 again, then
// the clock. They must end in reverse order and on the thread that made them.
RunLoop::HeldTime::HeldTime(TimePoint at)
    : m_was(std::exchange(t_heldTime, at))
{
}

RunLoop::HeldTime::~HeldTime() { t_heldTime = m_was; }

namespace {

// The main loop's work (see RunLoopWork.h); touched on its thread only.
uint64_t g_mainWorkCount = 0;
Task g_mainWorkObserver;

} // namespace

uint64_t mainRunLoopWorkCount() { return g_mainWorkCount; }

void setMainRunLoopWorkObserver(Task observer) { g_mainWorkObserver = std::move(observer); }

// Ends the mark held so far before taking over the other one. Without the self check, moving an
// object onto itself would end its own mark.
PendingWork& PendingWork::operator=(PendingWork&& other) noexcept
{
    if (this != &other) {
        end();
        m_loop = std::exchange(other.m_loop, nullptr);
    }
    return *this;
}

// Clearing the pointer first makes a second call do nothing, so an explicit end() followed by the
// destructor lowers the count once.
void PendingWork::end()
{
    if (auto* loop = std::exchange(m_loop, nullptr))
        loop->endPendingWork();
}

RunLoop& RunLoop::main()
{
    // Lives for the process: workers may still post to it while static objects are destroyed.
    static auto* loop = new RunLoop;
    return *loop;
}

// Until some thread has first run the main loop, this holds on every thread.
bool isMainThread() { return RunLoop::main().isLoopThread(); }

RunLoop::RunLoop()
    : m_clock(std::make_shared<SystemClock>())
{
}

RunLoop::~RunLoop() = default;

const Clock& RunLoop::clock() const
{
    std::lock_guard lock(m_mutex);
    return *m_clock;
}

void RunLoop::setClock(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(m_mutex);
    // Null puts the system clock back. The wake that follows lets a sleeping loop work out its
    // waiting time again from the new clock.
    m_clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
    ++m_wakeCount;
    m_wake.notify_all();
}

// The pointer is borrowed from m_clock and good only while that clock stays installed.
ManualClock* RunLoop::manualClock() const
{
    std::lock_guard lock(m_mutex);
    return m_clock->isManual() ? static_cast<ManualClock*>(m_clock.get()) : nullptr;
}

void RunLoop::post(Task task)
{
    // An empty function is dropped here, since calling it on the loop would throw.
    if (!task)
        return;
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    ++m_wakeCount;
    m_wake.notify_all();
}

std::shared_ptr<DelayedCall> RunLoop::postAfter(Duration delay, Task task)
{
    // A negative delay counts as zero. now() is called before postAt takes the mutex, because
    // reading the clock locks the same non-recursive mutex.
    return postAt(now() + std::max(delay, Duration::zero()), std::move(task));
}

std::shared_ptr<DelayedCall> RunLoop::postAt(TimePoint when, Task task)
{
    auto handle = std::make_shared<DelayedCall>();
    if (!task) {
        // The caller still gets a handle it can use, already cancelled because nothing will run.
        handle->cancel();
        return handle;
    }
    std::lock_guard lock(m_mutex);
    m_scheduled.push(Scheduled { when, m_nextSequence++, std::move(task), handle });
    ++m_wakeCount;
    m_wake.notify_all();
    return handle;
}

PendingWork RunLoop::beginPendingWork()
{
    std::lock_guard lock(m_mutex);
    ++m_pendingWork;
    return PendingWork(this);
}

void RunLoop::endPendingWork()
{
    std::lock_guard lock(m_mutex);
    --m_pendingWork;
    // The end of outside work wakes the loop even without a post, since a count of 0 may let it
    // report idle or move a manual clock.
    ++m_wakeCount;
    m_wake.notify_all();
}

bool RunLoop::hasReadyTasks() const
{
    std::lock_guard lock(m_mutex);
    return !m_tasks.empty();
}

int RunLoop::pendingWorkCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pendingWork;
}

bool RunLoop::isLoopThread() const
{
    auto id = m_thread.load();
    // A default id means no thread has run the loop yet, and then any thread is accepted.
    return id == std::thread::id() || id == std::this_thread::get_id();
}

void RunLoop::adoptThread()
{
    if (m_thread.load() == std::thread::id())
        m_thread.store(std::this_thread::get_id());
}

bool RunLoop::runOneTask()
{
    Task task;
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty())
            return false;
        // The task is moved out so that it runs after the lock is gone; a task that posts would
        // otherwise lock the mutex twice.
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    if (this == &main())
        ++g_mainWorkCount;
    task();
    return true;
}

// The caller must hold m_mutex. Cancelled items are removed once they reach the top; those further
// down stay until then.
void RunLoop::dropCancelledLocked() const
{
    while (!m_scheduled.empty() && m_scheduled.top().handle->isCancelled())
        m_scheduled.pop();
}

// Takes at most one item due at or before the given time. It returns true for an item cancelled
// just after it was taken off the queue, although its task does not run.
bool RunLoop::runOneDue(TimePoint now)
{
    Scheduled item;
    {
        std::lock_guard lock(m_mutex);
        dropCancelledLocked();
        if (m_scheduled.empty() || m_scheduled.top().due > now)
            return false;
        item = m_scheduled.top();
        m_scheduled.pop();
    }
    if (!item.handle->isCancelled()) {
        item.handle->cancel(); // it has run: a later cancel() is harmless
        if (this == &main())
            ++g_mainWorkCount;
        item.task();
    }
    return true;
}

bool RunLoop::runReady()
{
    adoptThread();
    bool ran = false;
    // Tasks first; then the items that were due when this call started: a timer that reschedules
    // itself for "now", or frames that take longer to draw than their interval, cannot keep the
    // call from returning to its caller (which checks what it waits for between calls).
    auto current = now();
    for (;;) {
        while (runOneTask())
            ran = true;
        // A manual clock moves only when told: what it made due meanwhile runs in this call.
        if (manualClock())
            current = now();
        bool any = false;
        while (runOneDue(current)) {
            any = true;
            ran = true;
            // Tasks posted by a timed call run before the next timed call.
            while (runOneTask()) { }
        }
        if (!any) {
            {
                std::lock_guard lock(m_mutex);
                // Another thread may have posted since the queue was last emptied; such a task
                // starts another round.
                if (!m_tasks.empty())
                    continue;
            }
            // Called once per pass that did something, however many tasks ran, and after the lock
            // is released.
            if (ran && this == &main() && g_mainWorkObserver)
                g_mainWorkObserver();
            return ran;
        }
    }
}

std::optional<TimePoint> RunLoop::nextDueTime() const
{
    std::lock_guard lock(m_mutex);
    dropCancelledLocked();
    if (m_scheduled.empty())
        return std::nullopt;
    return m_scheduled.top().due;
}

uint64_t RunLoop::wakeMark() const
{
    std::lock_guard lock(m_mutex);
    return m_wakeCount;
}

void RunLoop::waitForPost(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> until)
{
    std::unique_lock lock(m_mutex);
    // A post made before the mark was taken does not change the count, so queued tasks are checked
    // separately. One made after it does: with a mark of 7 and a count of 8, the wait ends at
    // once.
    if (!m_tasks.empty() || m_quit)
        return;
    if (until)
        m_wake.wait_until(lock, *until, [&] { return m_wakeCount != seen || m_quit; });
    else
        m_wake.wait(lock, [&] { return m_wakeCount != seen || m_quit; });
}

void RunLoop::runFor(Duration d)
{
    adoptThread();
    auto* manual = manualClock();
    if (!manual) {
        auto end = std::chrono::steady_clock::now() + d;
        for (;;) {
            runReady();
            auto mark = wakeMark();
            auto realNow = std::chrono::steady_clock::now();
            if (realNow >= end)
                return;
            auto next = nextDueTime();
            auto wakeAt = end;
            if (next) {
                auto untilDue = *next - now();
                wakeAt = std::min(end, realNow + std::chrono::duration_cast<std::chrono::steady_clock::duration>(untilDue));
            }
            waitForPost(mark, wakeAt);
        }
    }
    auto target = manual->now() + d;
    for (;;) {
        runReady();
        auto next = nextDueTime();
        if (!next || *next > target)
            break;
        // Steps from one due time to the next so that calls see their own instant. From 0,
        // runFor(10) with timers at 4 and 12 stops at 4, ends at 10 and leaves the second waiting;
        // one scheduled for 9 by the first still runs.
        manual->advanceTo(*next);
    }
    manual->advanceTo(target);
    runReady();
}

bool RunLoop::runUntilIdle(Duration realBudget)
{
    adoptThread();
    auto deadline = std::chrono::steady_clock::now() + realBudget;
    for (;;) {
        runReady();
        auto mark = wakeMark();
        // The count is read before the queue on purpose: outside work posts its result before its
        // mark ends, so after a count of 0 the result is already visible in the queue. Timed calls
        // due later do not prevent idleness.
        if (pendingWorkCount() == 0) {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty())
                return true;
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        waitForPost(mark, deadline);
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration clockBudget, Duration realBudget)
{
    adoptThread();
    auto realDeadline = std::chrono::steady_clock::now() + realBudget;
    auto clockDeadline = now() + clockBudget;
    for (;;) {
        runReady();
        auto mark = wakeMark();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= realDeadline)
            return false;
        auto* manual = manualClock();
        if (!manual) {
            auto next = nextDueTime();
            auto realNow = std::chrono::steady_clock::now();
            // The 50 ms cap has done() looked at again even when no post or timer wakes the loop.
            auto wakeAt = std::min(realDeadline, realNow + std::chrono::milliseconds(50));
            if (next && *next <= now())
                continue;
            // A timer due sooner is served on time (an animation's steps, a display's frames).
            if (next)
                wakeAt = std::min(wakeAt, realNow + std::chrono::duration_cast<std::chrono::steady_clock::duration>(*next - now()));
            waitForPost(mark, wakeAt);
            if (now() >= clockDeadline)
                return done();
            continue;
        }
        if (pendingWorkCount() > 0) {
            waitForPost(mark, realDeadline);
            continue;
        }
        if (hasReadyTasks())
            continue; // posted by outside work that ended after the tasks above ran
        auto next = nextDueTime();
        // Nothing is left that could change the outcome within the clock budget, so the clock
        // stays where it is and done() decides.
        if (!next || *next > clockDeadline)
            return done();
        manual->advanceTo(*next);
        // Moving the clock is progress: the real budget bounds a wait for outside work that never
        // answers, not how long a slow machine takes to play through the clock budget.
        realDeadline = std::chrono::steady_clock::now() + realBudget;
    }
}

void RunLoop::run()
{
    adoptThread();
    {
        std::lock_guard lock(m_mutex);
        // Clears an earlier request, so a quit() made before run() does not stop it.
        m_quit = false;
    }
    for (;;) {
        runReady();
        auto mark = wakeMark();
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                return;
        }
        auto next = nextDueTime();
        if (auto* manual = manualClock()) {
            if (pendingWorkCount() == 0 && hasReadyTasks())
                continue; // posted by outside work that ended after the tasks above ran
            if (pendingWorkCount() == 0 && next) {
                manual->advanceTo(*next);
                continue;
            }
            // Without a time limit, the loop sleeps here until a post, a new timed call, the end
            // of outside work, a clock change or quit().
            waitForPost(mark, std::nullopt);
            continue;
        }
        std::optional<std::chrono::steady_clock::time_point> wakeAt;
        if (next)
            wakeAt = std::chrono::steady_clock::now()
                + std::chrono::duration_cast<std::chrono::steady_clock::duration>(*next - now());
        waitForPost(mark, wakeAt);
    }
}

void RunLoop::quit()
{
    std::lock_guard lock(m_mutex);
    // The pass under way still finishes its ready work before run() sees the flag, which stays set
    // until run() or reset() clears it.
    m_quit = true;
    ++m_wakeCount;
    m_wake.notify_all();
}

void RunLoop::reset()
{
    // The dropped work goes away after the lock is released: a task may hold the pending work of a
    // request, whose end takes the lock again.
    decltype(m_tasks) tasks;
    decltype(m_scheduled) scheduled;
    {
        std::lock_guard lock(m_mutex);
        std::swap(tasks, m_tasks);
        std::swap(scheduled, m_scheduled);
        m_quit = false;
    }
    while (!scheduled.empty()) {
        // Handles kept by callers then read as cancelled. The pending count, the clock and the
        // adopted thread are left as they were.
        scheduled.top().handle->cancel();
        scheduled.pop();
    }
}

} // namespace fnd
