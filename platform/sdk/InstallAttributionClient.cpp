/*
 * Turns attribution calls into records, building an event's JSON from its items up and leaving
 * absent parts out. The one piece of state is the deep-link listener, held weakly behind a mutex;
 * it is stored and handed back on request, but no call here invokes it.
 */
#include "platform/sdk/InstallAttributionClient.h"

#include "platform/sdk/SdkCallRecorder.h"

#include <mutex>

namespace sdk {

namespace {

// Leaves the key out instead of writing null, so absent stays distinct from zero or empty: a
// quantity of 0 is written, an unset one is not.
template<typename T>
void putIfPresent(nlohmann::json& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = *value;
}

void record(std::string_view call, nlohmann::json arguments)
{
    SdkCallRecorder::shared().record(InstallAttributionClient::kService, call, std::move(arguments));
}

class RecordingInstallAttributionClient final : public InstallAttributionClient {
public:
    void measureEvent(const AttributionEvent& event) override { record("measureEvent", event.toJSON()); }
    void measureEventName(std::string_view name) override { record("measureEventName", { { "name", name } }); }

    void initialize(const std::optional<std::string>& advertiserId, const std::optional<std::string>& conversionKey) override
    {
        // An empty conversion key counts as given, since only presence is tested.
        nlohmann::json arguments = { { "conversionKeyGiven", conversionKey.has_value() } };
        putIfPresent(arguments, "advertiserId", advertiserId);
        record("initialize", std::move(arguments));
    }
    void setExistingUser(bool existingUser) override { record("setExistingUser", { { "existingUser", existingUser } }); }
    void registerDeeplinkListener(std::weak_ptr<InstallAttributionDeeplinkListener> listener) override
    {
        {
            // The lock covers just the assignment and is released before record, so the recorder
            // is not entered with m_mutex held.
            std::lock_guard lock(m_mutex);
            m_listener = std::move(listener);
        }
        record("registerDeeplinkListener", nlohmann::json::object());
    }
    std::shared_ptr<InstallAttributionDeeplinkListener> deeplinkListener() const override
    {
        std::lock_guard lock(m_mutex);
        // Gives null when no listener was registered or the registered one has been destroyed.
        // Otherwise the returned pointer keeps the listener alive after the mutex is released.
        return m_listener.lock();
    }
    void applicationDidOpenURL(std::string_view url, const std::optional<std::string>& sourceApplication) override
    {
        nlohmann::json arguments = { { "url", url } };
        putIfPresent(arguments, "sourceApplication", sourceApplication);
        record("applicationDidOpenURL", std::move(arguments));
    }
    void measureSession() override { record("measureSession", nlohmann::json::object()); }

private:
    // Mutable so that the const deeplinkListener can lock it.
    mutable std::mutex m_mutex;
    std::weak_ptr<InstallAttributionDeeplinkListener> m_listener;
};

} // namespace

nlohmann::json AttributionEventItem::toJSON() const
{
    nlohmann::json object = { { "item", item } };
    putIfPresent(object, "attribute1", attribute1);
    putIfPresent(object, "attribute2", attribute2);
    putIfPresent(object, "attribute3", attribute3);
    putIfPresent(object, "attribute4", attribute4);
    putIfPresent(object, "attribute5", attribute5);
    putIfPresent(object, "unitPrice", unitPrice);
    putIfPresent(object, "quantity", quantity);
    putIfPresent(object, "revenue", revenue);
    return object;
}

nlohmann::json AttributionEvent::toJSON() const
{
    // Starts as an array so that an event without items records [] and not null. An event "buy"
    // with one item "x" of quantity 2 becomes name "buy" and eventItems [{"item": "x", "quantity":
    // 2}].
    nlohmann::json items = nlohmann::json::array();
    for (const auto& eventItem : eventItems)
        items.push_back(eventItem.toJSON());
    nlohmann::json object = { { "name", name }, { "eventItems", std::move(items) } };
    putIfPresent(object, "revenue", revenue);
    putIfPresent(object, "currencyCode", currencyCode);
    return object;
}

InstallAttributionClient& InstallAttributionClient::shared()
{
    static RecordingInstallAttributionClient client;
    return client;
}

} // namespace sdk
