// The audience-measurement section ("analyticsInfo" / "comscoreInfo"). The publisher secret of a
// deployment normally comes from the deployment settings instead (CRVNDeploymentSettings), which win
// over this value in the configuration.
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentComScoreInfo {
public:
    CRVNEnvironmentComScoreInfo() = default;
    explicit CRVNEnvironmentComScoreInfo(const nlohmann::json& environmentDictionary);

    // "puValue"
    const std::optional<std::string>& puValue() const { return m_puValue; }
    // "stValue"
    const std::optional<std::string>& stValue() const { return m_stValue; }
    // "publisherSecretKey"
    const std::optional<std::string>& publisherSecretKey() const { return m_publisherSecretKey; }
    // "customerC2"
    const std::optional<std::string>& customerC2() const { return m_customerC2; }

private:
    std::optional<std::string> m_puValue;
    std::optional<std::string> m_stValue;
    std::optional<std::string> m_publisherSecretKey;
    std::optional<std::string> m_customerC2;
};
