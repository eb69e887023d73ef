// The app-analytics and dynamic-link section ("analyticsInfo" / "firebase"): filename is the name,
// without extension, of the property list in the main bundle that holds that client's options
// (key "configFileName").
// Built from the whole top-level dictionary of the environment property list; a missing section,
// a missing key or a value that is not a string leaves the property without a value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class CRVNEnvironmentFirebase {
public:
    CRVNEnvironmentFirebase() = default;
    explicit CRVNEnvironmentFirebase(const nlohmann::json& environmentDictionary);

    // "configFileName"
    const std::optional<std::string>& filename() const { return m_filename; }

private:
    std::optional<std::string> m_filename;
};
