// The environment's casting record: the cast receiver application id, from the top-level key
// "ChromecastReceiverId". Anything but a string there (a missing key, a number) gives the empty
// string, so the cast manager always has a text to configure the casting service with.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

class CRVNEnvironmentChromecast {
public:
    CRVNEnvironmentChromecast() = default;
    explicit CRVNEnvironmentChromecast(const nlohmann::json& environmentDictionary);

    const std::string& appReceiverId() const { return m_appReceiverId; }

private:
    std::string m_appReceiverId;
};
