// The engagement and push service's section ("analyticsInfo" / "appboyInfo").
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentAppboyInfo {
public:
    CRVNEnvironmentAppboyInfo() = default;
    explicit CRVNEnvironmentAppboyInfo(const nlohmann::json& environmentDictionary);

    // "apiKey"
    const std::optional<std::string>& apiKey() const { return m_apiKey; }

private:
    std::optional<std::string> m_apiKey;
};
