// The install-attribution section ("analyticsInfo" / "tuneInfo").
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentTuneInfo {
public:
    CRVNEnvironmentTuneInfo() = default;
    explicit CRVNEnvironmentTuneInfo(const nlohmann::json& environmentDictionary);

    // "advertiserId"
    const std::optional<std::string>& advertiserId() const { return m_advertiserId; }
    // "conversionKey"
    const std::optional<std::string>& conversionKey() const { return m_conversionKey; }

private:
    std::optional<std::string> m_advertiserId;
    std::optional<std::string> m_conversionKey;
};
