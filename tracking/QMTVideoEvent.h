// The video event: playback milestones, progress, pauses, stalls, captions, full screen, seeking,
// casting and the continuous-playback prompt, under "video_event". Carries the input's watched
// duration, video id, bit rate, position, casting and initiation types, external source and live
// flag, and always an access level: 0 for free content, the video's level otherwise.
#pragma once

#include "tracking/QMTEvent.h"

// The values are positions in the table of event types in the .cpp file, so 13 is sent as
// "stalling_started". A new event goes at the end of both; inserting one in the middle would shift
// the types of the codes after it.
enum QMTVideoEventCode : int64_t {
    QMTVideoEventCodeIntiate = 0,
    QMTVideoEventCodePlayerLoaded = 1,
    QMTVideoEventCodeBlocked = 2,
    QMTVideoEventCodePlaybackStarted = 3,
    QMTVideoEventCodePlaybackProgress = 4,
    QMTVideoEventCodePlaybackProgressLive = 5,
    QMTVideoEventCodePlaybackCompleted = 6,
    QMTVideoEventCodeContentCompleted = 7,
    QMTVideoEventCodePlaybackPause = 8,
    QMTVideoEventCodePlaybackStop = 9,
    QMTVideoEventCodePlaybackResume = 10,
    QMTVideoEventCodePlaybackInterruptStart = 11,
    QMTVideoEventCodePlaybackInterruptEnd = 12,
    QMTVideoEventCodeStallingStarted = 13,
    QMTVideoEventCodeStallingEnded = 14,
    QMTVideoEventCodeCcOn = 15,
    QMTVideoEventCodeCcOff = 16,
    QMTVideoEventCodeFullScreenOn = 17,
    QMTVideoEventCodeFullScreenOff = 18,
    QMTVideoEventCodeSeek = 19,
    QMTVideoEventCodeCastingStarted = 20,
    QMTVideoEventCodeCastingEnded = 21,
    QMTVideoEventCodeContPlaybackTimeoutPrompt = 22,
    QMTVideoEventCodeContPlaybackTimedOut = 23,
    QMTVideoEventCodeContPlaybackTimeoutRejected = 24,
    QMTVideoEventCodeContPlaybackTimerReset = 25,
    QMTVideoEventCodeEndCardDisplayed = 26,
};

// An event is either built from a code and an input or restored by initWithCoder; the accessors
// read both kinds the same way.
class QMTVideoEvent : public QMTEvent {
public:
    // Written with stored events and registered with the unarchiver under the same name. Changing
    // it would leave events already stored under a name that this class no longer registers.
    static constexpr std::string_view kArchiveClassName = "QMTVideoEvent";
    static constexpr std::string_view kWrapperKey = "video_event";

    // `dictionary` is read under the same names as the field accessors below; its access level may
    // be a number or a text.
    QMTVideoEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary);

    static std::optional<std::string> eventTypeForCode(int64_t code);

    // Gives 0 when no code is set, the same value as QMTVideoEventCodeIntiate.
    int64_t eventCode() const { return m_eventCode.value_or(0); }
    // The accessors return JSON, not typed values, because the input's values are not forced into
    // one type, access_level excepted.
    const nlohmann::json& duration_watched() const { return field("duration_watched"); }
    const nlohmann::json& video_id() const { return field("video_id"); }
    const nlohmann::json& access_level() const { return field("access_level"); }
    const nlohmann::json& bitrate() const { return field("bitrate"); }
    const nlohmann::json& video_position() const { return field("video_position"); }
    const nlohmann::json& casting_type() const { return field("casting_type"); }
    const nlohmann::json& initiation_type() const { return field("initiation_type"); }
    const nlohmann::json& external_source() const { return field("external_source"); }
    const nlohmann::json& live() const { return field("live"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTVideoEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    // For initWithCoder only, which fills in the base part and the fields afterwards.
    QMTVideoEvent() = default;
};
