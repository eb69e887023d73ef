// The process's audio session: the category says how the application's sound mixes with others
// ("ambient": mixes, and goes quiet with the silent switch); the session is activated before use.
//
// The implementation in this build keeps the category and the active flag and records every call in
// sdk::SdkCallRecorder under the service "audioSession".
#pragma once

#include "platform/foundation/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace av {

inline constexpr std::string_view AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr std::string_view AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";

class AudioSession {
public:
    static AudioSession& sharedInstance();

    // Answers an error when the category is not one of the known ones.
    std::optional<fnd::Error> setCategory(std::string_view category);
    const std::string& category() const { return m_category; }
    std::optional<fnd::Error> setActive(bool active);
    bool isActive() const { return m_active; }

    // Back to a fresh, inactive ambient session (tests).
    void reset();

private:
    AudioSession() = default;

    std::string m_category = std::string(AVAudioSessionCategoryAmbient);
    bool m_active = false;
};

} // namespace av
