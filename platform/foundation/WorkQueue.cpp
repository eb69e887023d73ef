/*
 * Runs jobs one after another on a thread owned by the queue. async pairs each job with a
 * pending-work token from the main run loop and wakes loop(), which runs the job unlocked and then
 * ends the token. Destruction lets the remaining jobs finish before joining.
 */
#include "platform/foundation/WorkQueue.h"

namespace fnd {

WorkQueue& WorkQueue::background()
{
    static auto* queue = new WorkQueue("background"); // lives for the process, like the system's queues
    return *queue;
}

WorkQueue& WorkQueue::defaultPriority()
{
    static auto* queue = new WorkQueue("default-priority");
    return *queue;
}

WorkQueue& WorkQueue::highPriority()
{
    static auto* queue = new WorkQueue("high-priority");
    return *queue;
}

WorkQueue::WorkQueue(std::string name)
    : m_name(std::move(name))
{
    m_thread = std::thread([this] { loop(); });
}

WorkQueue::~WorkQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void WorkQueue::async(Task job)
{
    if (!job)
        return;
    auto pending = RunLoop::main().beginPendingWork();
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(Job { std::move(job), std::move(pending) });
    }
    m_wake.notify_one();
}

std::shared_ptr<DelayedCall> WorkQueue::asyncAfter(Duration delay, Task job)
{
    if (!job)
        return {};
    // The timer captures `this`, so the queue must outlive the delay. The job enters the queue
    // only when due, behind those already waiting.
    return RunLoop::main().postAfter(delay, [this, job = std::move(job)]() mutable { async(std::move(job)); });
}

void WorkQueue::loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            // Checked instead of m_stopping, so that stopping still drains the queue.
            if (m_jobs.empty())
                return; // stopping, and every job has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job.task();
        job.pending.end(); // after the job, so whatever it posted is already queued
    }
}

} // namespace fnd
