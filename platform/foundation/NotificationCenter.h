// The notification center: a main-thread broadcast of named notifications from any object to any
// number of observers. An observer registers a block for a name (and optionally for one sender) and
// keeps the returned token; dropping the token ends the observation, so a block may safely capture
// the object that owns the token.
//
// Delivery is synchronous: postNotificationName() calls every matching observer, in registration
// order, before it returns. Posting tolerates changes made by the observers themselves:
// - an observer removed during a post (its own token or another's) is not called afterwards;
// - an observer added during a post is not called for that post, only for later ones;
// - an observer may post again (the nested post is delivered completely, then the outer one goes on).
//
// Not supported: use from threads other than the main thread (post to the main queue instead).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fnd {

struct Notification {
    std::string name;
    const void* object = nullptr; // the sender; compared by address only, never dereferenced
    nlohmann::json userInfo = nlohmann::json::object();
};

// Keeps an observation alive; destroying or resetting it unregisters the observer. Harmless after
// the center itself is gone.
class [[nodiscard]] NotificationToken {
public:
    NotificationToken() = default;
    explicit NotificationToken(std::function<void()> remove) : m_remove(std::move(remove)) {}
    NotificationToken(NotificationToken&& other) noexcept : m_remove(std::exchange(other.m_remove, {})) {}
    NotificationToken& operator=(NotificationToken other) noexcept // the old registration ends with `other`
    {
        std::swap(m_remove, other.m_remove);
        return *this;
    }
    NotificationToken(const NotificationToken&) = delete;
    ~NotificationToken() { reset(); }

    // Unregisters now; harmless twice.
    void reset()
    {
        if (auto remove = std::exchange(m_remove, {}))
            remove();
    }
    bool isActive() const { return static_cast<bool>(m_remove); }

private:
    std::function<void()> m_remove; // holds the center weakly: the center may go first
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;

    // The application's center, living for the process.
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes notifications called `name` (an empty name: every notification) sent by `object`
    // (null: any sender).
    [[nodiscard]] NotificationToken addObserverForName(std::string_view name, const void* object, Block block);
    [[nodiscard]] NotificationToken addObserverForName(std::string_view name, Block block)
    {
        return addObserverForName(name, nullptr, std::move(block));
    }

    void postNotificationName(std::string_view name, const void* object = nullptr,
        nlohmann::json userInfo = nlohmann::json::object());
    void postNotification(const Notification& notification);

    // How many observers are registered (tests check that tokens clean up).
    size_t observerCount() const;

private:
    struct Observer {
        uint64_t id = 0;
        std::string name;
        const void* object = nullptr;
        Block block;
        bool removed = false;
    };
    struct Registry {
        std::vector<std::shared_ptr<Observer>> observers;
        uint64_t nextId = 1;
    };

    std::shared_ptr<Registry> m_registry;
};

} // namespace fnd
