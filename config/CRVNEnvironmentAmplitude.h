// The product-analytics section ("analyticsInfo" / "amplitudeInfo"); apiKey is read from the key
// "amplitudeApiToken".
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentAmplitude {
public:
    CRVNEnvironmentAmplitude() = default;
    explicit CRVNEnvironmentAmplitude(const nlohmann::json& environmentDictionary);

    // "amplitudeApiToken"
    const std::optional<std::string>& apiKey() const { return m_apiKey; }

private:
    std::optional<std::string> m_apiKey;
};
