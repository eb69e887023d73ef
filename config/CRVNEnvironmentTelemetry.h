// The first-party telemetry section ("analyticsInfo" / "telemetry"): the URL that event batches
// are posted to, and the data-model version and application environment that every event carries.
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentTelemetry {
public:
    CRVNEnvironmentTelemetry() = default;
    explicit CRVNEnvironmentTelemetry(const nlohmann::json& environmentDictionary);

    // "endpoint"
    const std::optional<std::string>& endpoint() const { return m_endpoint; }
    // "datamodel_version"
    const std::optional<std::string>& datamodel_version() const { return m_datamodel_version; }
    // "app_environment"
    const std::optional<std::string>& app_environment() const { return m_app_environment; }

private:
    std::optional<std::string> m_endpoint;
    std::optional<std::string> m_datamodel_version;
    std::optional<std::string> m_app_environment;
};
