// The ad event: pods and ads starting, progressing and ending, clicks, pauses, skips, stalls,
// beacons, impressions and bit-rate changes, under "ad_event". Always "ad_approach" "client-side";
// the input's ad fields; the rendition's asset only for starts, ends, clicks, pauses and beacons,
// and the beacon URL only for beacons.
#pragma once

#include "tracking/QMTEvent.h"

// Each value is the position of its type text in kEventTypes in QMTAdEvent.cpp, so a new code
// needs a table entry at the same position. The number is also archived as "eventCode", and
// renumbering would change what stored codes mean.
enum QMTAdEventCode : int64_t {
    QMTAdEventCodeAdPodStart = 0,
    QMTAdEventCodeAdPodEnd = 1,
    QMTAdEventCodeAdStart = 2,
    QMTAdEventCodeAdProgress = 3,
    QMTAdEventCodeAdEnd = 4,
    QMTAdEventCodeAdClick = 5,
    QMTAdEventCodeAdPause = 6,
    QMTAdEventCodeAdResume = 7,
    QMTAdEventCodeAdSkip = 8,
    QMTAdEventCodeAdStop = 9,
    QMTAdEventCodeAdBlocked = 10,
    // This code and the next give type texts without the "ad_" prefix: "stalling_started" and
    // "stalling_ended".
    QMTAdEventCodeStallingStarted = 11,
    QMTAdEventCodeStallingEnded = 12,
    // The one code whose event can hold both "asset" and "beacon_url".
    QMTAdEventCodeAdBeacon = 13,
    QMTAdEventCodeAdImpression = 14,
    QMTAdEventCodeAdBitrateUpdate = 15,
};

class QMTAdEvent : public QMTEvent {
public:
    // Serves both as the name registered with the unarchiver and as the result of
    // archiveClassName(); changing it would leave existing archives naming a class that is no
    // longer registered.
    static constexpr std::string_view kArchiveClassName = "QMTAdEvent";
    static constexpr std::string_view kWrapperKey = "ad_event";

    QMTAdEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary);

    static std::optional<std::string> eventTypeForCode(int64_t code);

    // Gives 0 when no code was archived, which equals QMTAdEventCodeAdPodStart; event_type() tells
    // the two cases apart when a type was stored.
    int64_t eventCode() const { return m_eventCode.value_or(0); }
    // This and the accessors below return JSON null for a missing field. The reference points into
    // the event's own fields, so it must not outlive the event.
    const nlohmann::json& mvtg_ad_transaction_id() const { return field("mvtg_ad_transaction_id"); }
    const nlohmann::json& ad_approach() const { return field("ad_approach"); }
    const nlohmann::json& ad_type() const { return field("ad_type"); }
    const nlohmann::json& ad_count() const { return field("ad_count"); }
    const nlohmann::json& video_id() const { return field("video_id"); }
    const nlohmann::json& show_id() const { return field("show_id"); }
    const nlohmann::json& video_position() const { return field("video_position"); }
    const nlohmann::json& ad_pod() const { return field("ad_pod"); }
    const nlohmann::json& ad_position() const { return field("ad_position"); }
    const nlohmann::json& bitrate() const { return field("bitrate"); }
    const nlohmann::json& duration() const { return field("duration"); }
    const nlohmann::json& asset_size() const { return field("asset_size"); }
    const nlohmann::json& group_type() const { return field("group_type"); }
    const nlohmann::json& creative_id() const { return field("creative_id"); }
    const nlohmann::json& ad_format() const { return field("ad_format"); }
    const nlohmann::json& rendition_id() const { return field("rendition_id"); }
    const nlohmann::json& asset() const { return field("asset"); }
    const nlohmann::json& ad_progress_position() const { return field("ad_progress_position"); }
    const nlohmann::json& beacon_url() const { return field("beacon_url"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTAdEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    // Used by initWithCoder, so that restoring neither draws a new id nor reports a time to a
    // source.
    QMTAdEvent() = default;
};
