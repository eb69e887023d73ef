/*
 * Keeps one process-wide record of an audio category and an active flag; the setters log each call
 * before they act, and the only failure is an unknown category. The simulate methods leave that
 * state alone and just post a notification with the session as its object.
 */
#include "platform/av/AudioSession.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/SdkCallRecorder.h"

namespace av {

namespace {

constexpr std::string_view kService = "audioSession";

} // namespace

AudioSession& AudioSession::sharedInstance()
{
    static AudioSession* session = new AudioSession; // lives for the process
    return *session;
}

std::optional<fnd::Error> AudioSession::setCategory(std::string_view category)
{
    // Recorded before the check, so a refused category shows in the record too.
    sdk::SdkCallRecorder::shared().record(kService, "setCategory", { { "category", category } });
    // A refusal returns before the assignment, so the earlier category stays in force.
    if (category != AVAudioSessionCategoryAmbient && category != AVAudioSessionCategoryPlayback)
        return fnd::Error::withDescription("NSOSStatusErrorDomain", -50, "Unknown audio session category");
    m_category = category;
    return std::nullopt;
}

std::optional<fnd::Error> AudioSession::setActive(bool active)
{
    sdk::SdkCallRecorder::shared().record(kService, "setActive", { { "active", active } });
    m_active = active;
    return std::nullopt;
}

void AudioSession::simulateRouteChange(AudioSessionRouteChangeReason reason)
{
    fnd::NotificationCenter::defaultCenter().postNotificationName(AVAudioSessionRouteChangeNotification, this,
        { { std::string(AVAudioSessionRouteChangeReasonKey), static_cast<long>(reason) } });
}

void AudioSession::simulateInterruption(AudioSessionInterruptionType type)
{
    fnd::NotificationCenter::defaultCenter().postNotificationName(AVAudioSessionInterruptionNotification, this,
        { { std::string(AVAudioSessionInterruptionTypeKey), static_cast<long>(type) } });
}

void AudioSession::reset()
{
    // Keep in step with the member initialisers in the header.
    m_category = std::string(AVAudioSessionCategoryAmbient);
    m_active = false;
}

} // namespace av
