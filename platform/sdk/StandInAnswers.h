// What a stand-in answers where the real service would decide (a deferred link, a resolution, a
// sign-in check): a value of the stand-in's own answers type that tests and the local run set, read
// under a lock because any thread may call a service.
#pragma once

#include <mutex>
#include <utility>

namespace sdk {

template <typename Answers>
class StandInAnswers {
public:
    void set(Answers answers)
    {
        std::lock_guard lock(m_mutex);
        m_answers = std::move(answers);
    }
    Answers current() const
    {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    mutable std::mutex m_mutex;
    Answers m_answers;
};

} // namespace sdk
