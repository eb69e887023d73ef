// The main run loop: the one thread on which the application's work runs. It serves three kinds
// of work, in this order on every turn: tasks posted to the main queue (FIFO, from any thread),
// then scheduled work that has fallen due (timers and delayed calls, earliest first, and in the
// order they were scheduled when due at the same instant).
//
// Time comes from a Clock. With the system clock the loop sleeps until the next due time or a post.
// With a ManualClock (tests, the runner's --virtual-time) time moves only when someone asks:
// runFor() advances it, and run()/runUntil() jump to the next due time once nothing else can happen,
// i.e. no task is queued and no outside work (a worker job, an HTTP request) is under way.
//
// Not supported: nested runs from inside a task, and more than one thread running the loop.
#pragma once

#include "platform/foundation/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <queue>
#include <thread>
#include <vector>

namespace fnd {

using Task = std::function<void()>;

// A handle on a delayed call; cancel() before it runs and it never runs.
class DelayedCall {
public:
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled { false };
};

class RunLoop;

// Marks outside work under way (a worker job, a request in flight) so that an idle run on a
// manual clock waits for its result instead of jumping time ahead. Ends when destroyed.
class [[nodiscard]] PendingWork {
public:
    PendingWork() = default;
    explicit PendingWork(RunLoop* loop) : m_loop(loop) {}
    PendingWork(PendingWork&& other) noexcept : m_loop(std::exchange(other.m_loop, nullptr)) {}
    PendingWork& operator=(PendingWork&& other) noexcept;
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;
    ~PendingWork() { end(); }
    void end();

private:
    RunLoop* m_loop = nullptr;
};

class RunLoop {
public:
    // The application's main run loop, created on first use; the thread that first runs it is the
    // main thread.
    static RunLoop& main();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    const Clock& clock() const;
    // The clock's time, or the time held on this thread (HeldTime).
    TimePoint now() const;
    // While one lives, now() answers on this thread the time it was made at: work that must show
    // one moment throughout (a display's frame: its damage, its drawing and its check read the
    // animations at one time, though the real clock moves on while they are drawn).
    class HeldTime {
    public:
        explicit HeldTime(TimePoint at);
        ~HeldTime();
        HeldTime(const HeldTime&) = delete;
        HeldTime& operator=(const HeldTime&) = delete;

    private:
        std::optional<TimePoint> m_was;
    };
    WallTime wallNow() const { return clock().wallNow(); }
    // Replaces the clock; scheduled work keeps its due times.
    void setClock(std::shared_ptr<Clock> clock);
    // The manual clock when one is installed, else null.
    ManualClock* manualClock() const;

    // Thread-safe. Runs on the loop's thread in posting order.
    void post(Task task);
    // Runs once after the delay (measured on the loop's clock). Thread-safe.
    std::shared_ptr<DelayedCall> postAfter(Duration delay, Task task);
    std::shared_ptr<DelayedCall> postAt(TimePoint when, Task task);

    PendingWork beginPendingWork();
    int pendingWorkCount() const;
    // Whether tasks are posted and not yet run. Outside work posts its result before its pending
    // mark ends: once the count reads 0, its result is among these.
    bool hasReadyTasks() const;

    // Runs until quit(). Returns when quit() was called.
    void run();
    void quit();

    // Runs every task that is ready now and every scheduled item due by now. Returns whether any
    // work ran. Never waits and never moves a manual clock.
    bool runReady();

    // Manual clock: advances time by `d`, firing everything that falls due on the way at its
    // own instant. System clock: runs for `d` of real time.
    void runFor(Duration d);

    // Runs ready work and waits (in real time, at most `realBudget`) for outside work under way to
    // post its results, without moving the clock. Returns false when the budget ran out first.
    bool runUntilIdle(Duration realBudget = std::chrono::seconds(20));

    // Runs until `done()` holds. On a manual clock, time jumps to the next due item whenever nothing
    // else can happen, up to `clockBudget` of clock time; outside work is waited for in real time,
    // at most `realBudget`. Returns done().
    bool runUntil(const std::function<bool()>& done, Duration clockBudget = std::chrono::hours(1),
        Duration realBudget = std::chrono::seconds(20));

    // The due time of the earliest live scheduled item, if any.
    std::optional<TimePoint> nextDueTime() const;

    bool isLoopThread() const;

    // Drops every queued task and scheduled item (tests start from a clean loop).
    void reset();

private:
    friend class PendingWork;
    struct Scheduled {
        TimePoint due;
        uint64_t sequence;
        Task task;
        std::shared_ptr<DelayedCall> handle;
    };
    struct Later {
        bool operator()(const Scheduled& a, const Scheduled& b) const
        {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    void endPendingWork();
    bool runOneTask();
    bool runOneDue(TimePoint now);
    void dropCancelledLocked() const;
    // The wakes counted so far. Taken before the loop looks at its state, it makes the wait that
    // follows return for a post, a timer or the end of outside work that came between the look and
    // the wait (one lost so left the loop asleep until its deadline, or for good).
    uint64_t wakeMark() const;
    void waitForPost(uint64_t seen, std::optional<std::chrono::steady_clock::time_point> until);
    void adoptThread();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<Clock> m_clock;
    std::deque<Task> m_tasks;
    mutable std::priority_queue<Scheduled, std::vector<Scheduled>, Later> m_scheduled;
    uint64_t m_nextSequence = 0;
    int m_pendingWork = 0;
    uint64_t m_wakeCount = 0;
    bool m_quit = false;
    std::atomic<std::thread::id> m_thread {};
};

// True on the main run loop's thread.
bool isMainThread();

} // namespace fnd
