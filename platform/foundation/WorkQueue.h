// Queues that run work off the main thread: the background-priority and high-priority queues the
// application uses for disk work, and serial queues of its own. Each queue runs its jobs one at a
// time in submission order on a thread of its own. Results go back with RunLoop::main().post().
// While a job is queued or running the main run loop counts it as pending work, so an idle run on a
// manual clock waits for the job and whatever it posts.
#pragma once

#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace fnd {

class WorkQueue {
public:
    static WorkQueue& background();
    static WorkQueue& defaultPriority();
    static WorkQueue& highPriority();

    explicit WorkQueue(std::string name);
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void async(Task job);
    // Runs `job` on the queue once `delay` has passed on the main run loop's clock: a timer of the
    // main loop hands it over, so that the wait follows a manual clock in tests. Cancelling the
    // returned call before it is due drops the job.
    std::shared_ptr<DelayedCall> asyncAfter(Duration delay, Task job);
    // Runs `job` on the queue, then `completion` on the main queue with the job's result.
    template<typename Job, typename Completion>
    void asyncThenMain(Job job, Completion completion)
    {
        async([job = std::move(job), completion = std::move(completion)]() mutable {
            auto result = job();
            RunLoop::main().post([completion = std::move(completion), result = std::move(result)]() mutable {
                completion(std::move(result));
            });
        });
    }

    const std::string& name() const { return m_name; }
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void loop();

    struct Job {
        Task task;
        PendingWork pending;
    };

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace fnd
