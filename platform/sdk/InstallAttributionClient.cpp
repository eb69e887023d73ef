#include "platform/sdk/InstallAttributionClient.h"

#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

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
