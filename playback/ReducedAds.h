// The viewer's reduced-ads state, as the overlay's targeting service decides it: the ad-load test
// group and whether the viewer gets a reduced ad load. The last state the service sent is kept in
// the standard user defaults under "WwReducedAdsKey" (a keyed archive); without one the state is the
// default record (no group, ad state false).
//
// The targeting service is configured by the deployment settings ("TargetingServiceUrlBase", and the
// access key "WwAccessKey" or $QUILLMERE_TARGETING_ACCESS_KEY), read at the first refresh. A refresh
// is a GET of "<base><advertising id>?key=<access key>"; the access key never reaches the log (the
// trace redacts "key").
//
// The advertising identifier goes to the service only while the viewer allows ad tracking: with
// tracking limited, a refresh sends nothing and its callback gets kReducedAdsErrorTrackingLimited.
//
// Main thread only.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchive.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kReducedAdsKey = "WwReducedAdsKey";
inline constexpr std::string_view kReducedAdsErrorDomain = "ReducedAdsErrorDomain";
enum ReducedAdsErrorCode : long {
    kReducedAdsErrorTrackingLimited = 1,
    kReducedAdsErrorNotConfigured = 2,
    kReducedAdsErrorBadReply = 3, // the reply is not a JSON object
};

class ReducedAds : public fnd::Coding {
public:
    static constexpr std::string_view kArchiveClassName = "ReducedAds";
    using Callback = std::function<void(std::optional<fnd::Error> error)>;

    // init:adState:expiration:lastUpdated: the advertising identifier is read now, created is now.
    // The ad state is a boolean or a number, as the service sent it; anything else counts as none.
    ReducedAds(std::optional<std::string> group, std::optional<nlohmann::json> adState, std::optional<fnd::Date> expiration,
        std::optional<fnd::Date> lastUpdated);

    const std::string& advertisingId() const { return m_advertisingId; }
    const std::optional<std::string>& group() const { return m_group; }
    const std::optional<nlohmann::json>& adState() const { return m_adState; }
    const std::optional<fnd::Date>& expiration() const { return m_expiration; }
    const std::optional<fnd::Date>& lastUpdated() const { return m_lastUpdated; }
    const fnd::Date& created() const { return m_created; }

    // The ad state's string value ("0" or "1" for a boolean, the number's shortest text otherwise).
    std::optional<std::string> adStateString() const;
    // The ad state's integer value (a boolean is 0 or 1, a real is cut toward zero); 0 without one.
    long long adStateIntegerValue() const;

    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<ReducedAds> initWithCoder(const fnd::KeyedUnarchiver& coder);

    // The stored record, or the default record.
    static std::shared_ptr<ReducedAds> getLocalData();
    // Refreshes the state from the targeting service; the callback (may be empty) runs on the main
    // queue: no error after a stored reply or an empty reply, otherwise the error (the state kept).
    static void updateReducedAds(Callback callback = {});
    static void storeReducedAdsState(const ReducedAds& state);
    // Reads the targeting service's settings (once for the process).
    static void initTargetingServiceData();
    // Sets them in place of the deployment settings (tests).
    static void setTargetingService(std::string base, std::string accessKey);
    // The advertising identifier's UUID text.
    static std::string retrieveDeviceId();

    // What a reply of the service does, without the exchange: a new record to store, or the error.
    // An empty body gives neither (the state stays).
    struct ReplyOutcome {
        std::shared_ptr<ReducedAds> state;
        std::optional<fnd::Error> error;
    };
    static ReplyOutcome outcomeOfReply(std::string_view body);

private:
    std::string m_advertisingId;
    std::optional<std::string> m_group;
    std::optional<nlohmann::json> m_adState;
    std::optional<fnd::Date> m_expiration;
    std::optional<fnd::Date> m_lastUpdated;
    fnd::Date m_created;
};
