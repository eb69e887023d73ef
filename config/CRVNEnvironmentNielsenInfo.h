// The video audience-measurement section ("analyticsInfo" / "nielsenInfo").
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentNielsenInfo {
public:
    CRVNEnvironmentNielsenInfo() = default;
    explicit CRVNEnvironmentNielsenInfo(const nlohmann::json& environmentDictionary);

    // "sfCode"
    const std::optional<std::string>& sfCode() const { return m_sfCode; }
    // "appName"
    const std::optional<std::string>& appName() const { return m_appName; }
    // "appId"
    const std::optional<std::string>& appId() const { return m_appId; }

private:
    std::optional<std::string> m_sfCode;
    std::optional<std::string> m_appName;
    std::optional<std::string> m_appId;
};
