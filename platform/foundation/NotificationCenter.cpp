#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace fnd {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Lives for the process: tokens held by static objects may still unregister at exit.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter()
    : m_registry(std::make_shared<Registry>())
{
}

NotificationCenter::~NotificationCenter()
{
    // Tokens that outlive the center find nothing to remove; a post in progress keeps its copies.
    for (auto& observer : m_registry->observers)
        observer->removed = true;
}

NotificationToken NotificationCenter::addObserverForName(std::string_view name, const void* object, Block block)
{
    auto observer = std::make_shared<Observer>();
    observer->id = m_registry->nextId++;
    observer->name = std::string(name);
    observer->object = object;
    observer->block = std::move(block);
    m_registry->observers.push_back(observer);

    return NotificationToken([weakRegistry = std::weak_ptr<Registry>(m_registry), weakObserver = std::weak_ptr<Observer>(observer)] {
        auto registry = weakRegistry.lock();
        auto observer = weakObserver.lock();
        if (!registry || !observer)
            return;
        observer->removed = true; // a post in progress skips it from now on
        std::erase(registry->observers, observer);
    });
}

void NotificationCenter::postNotificationName(std::string_view name, const void* object, nlohmann::json userInfo)
{
    postNotification(Notification { std::string(name), object, std::move(userInfo) });
}

void NotificationCenter::postNotification(const Notification& notification)
{
    // Walk a copy: observers may add or remove observers (their own included) and post again.
    std::vector<std::shared_ptr<Observer>> matching;
    for (const auto& observer : m_registry->observers) {
        if (!observer->name.empty() && observer->name != notification.name)
            continue;
        if (observer->object && observer->object != notification.object)
            continue;
        matching.push_back(observer);
    }
    for (const auto& observer : matching) {
        if (observer->removed || !observer->block)
            continue;
        // `matching` keeps the observer, and so its block, alive while the block runs, even when
        // the block removes its own observation.
        observer->block(notification);
    }
}

size_t NotificationCenter::observerCount() const { return m_registry->observers.size(); }

} // namespace fnd
