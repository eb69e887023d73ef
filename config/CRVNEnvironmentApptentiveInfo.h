// The in-app feedback service's section ("analyticsInfo" / "apptentiveInfo"); appId is read from
// the key "appID". The launch configures the feedback client with appKey, appSignature and appId.
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentApptentiveInfo {
public:
    CRVNEnvironmentApptentiveInfo() = default;
    explicit CRVNEnvironmentApptentiveInfo(const nlohmann::json& environmentDictionary);

    // "apiKey"
    const std::optional<std::string>& apiKey() const { return m_apiKey; }
    // "appSignature"
    const std::optional<std::string>& appSignature() const { return m_appSignature; }
    // "appKey"
    const std::optional<std::string>& appKey() const { return m_appKey; }
    // "appID"
    const std::optional<std::string>& appId() const { return m_appId; }

private:
    std::optional<std::string> m_apiKey;
    std::optional<std::string> m_appSignature;
    std::optional<std::string> m_appKey;
    std::optional<std::string> m_appId;
};
