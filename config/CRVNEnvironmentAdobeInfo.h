// The TV-provider sign-in section ("adobeInfo"): the service-provider id.
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentAdobeInfo {
public:
    CRVNEnvironmentAdobeInfo() = default;
    explicit CRVNEnvironmentAdobeInfo(const nlohmann::json& environmentDictionary);

    // "serviceProvider"
    const std::optional<std::string>& serviceProvider() const { return m_serviceProvider; }

private:
    std::optional<std::string> m_serviceProvider;
};
