// The process's audio session: the category says how the application's sound mixes with others
// ("ambient": mixes, and goes quiet with the silent switch); the session is activated before use.
//
// The implementation in this build keeps the category and the active flag and records every call in
// sdk::SdkCallRecorder under the service "audioSession". There is no audio hardware to follow: the
// route changes and interruptions that the system would report are simulated (tests, the runner),
// posted on the default notification center with the session as the object and their reason or
// type (an integer) under their key in the user info.
#pragma once

#include "platform/foundation/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace av {

inline constexpr std::string_view AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
inline constexpr std::string_view AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";

inline constexpr std::string_view AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline constexpr std::string_view AVAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
inline constexpr std::string_view AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline constexpr std::string_view AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";

enum class AudioSessionRouteChangeReason : long {
    Unknown = 0,
    NewDeviceAvailable = 1,
    OldDeviceUnavailable = 2, // such as headphones unplugged
    CategoryChange = 3,
    Override = 4,
    WakeFromSleep = 6,
    NoSuitableRouteForCategory = 7,
    RouteConfigurationChange = 8,
};

enum class AudioSessionInterruptionType : long {
    Ended = 0,
    Began = 1,
};

class AudioSession {
public:
    static AudioSession& sharedInstance();

    // Answers an error when the category is not one of the known ones.
    std::optional<fnd::Error> setCategory(std::string_view category);
    const std::string& category() const { return m_category; }
    std::optional<fnd::Error> setActive(bool active);
    bool isActive() const { return m_active; }

    // Posts the route-change notification with the reason.
    void simulateRouteChange(AudioSessionRouteChangeReason reason);
    // Posts the interruption notification with the type.
    void simulateInterruption(AudioSessionInterruptionType type);

    // Back to a fresh, inactive ambient session (tests).
    void reset();

private:
    AudioSession() = default;

    std::string m_category = std::string(AVAudioSessionCategoryAmbient);
    bool m_active = false;
};

} // namespace av
