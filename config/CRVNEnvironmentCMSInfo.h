// The content server's section ("cmsInfo"): the API version and the two base URLs of the content
// server (placement and feed requests; show, episode, movie, collection and short-form look-ups).
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentCMSInfo {
public:
    CRVNEnvironmentCMSInfo() = default;
    explicit CRVNEnvironmentCMSInfo(const nlohmann::json& environmentDictionary);

    // "apiVersion"
    const std::optional<std::string>& apiVersion() const { return m_apiVersion; }
    // "baseAPIURL"
    const std::optional<std::string>& baseAPIURL() const { return m_baseAPIURL; }
    // "herokuApiUrl"
    const std::optional<std::string>& herokuApiURL() const { return m_herokuApiURL; }

private:
    std::optional<std::string> m_apiVersion;
    std::optional<std::string> m_baseAPIURL;
    std::optional<std::string> m_herokuApiURL;
};
