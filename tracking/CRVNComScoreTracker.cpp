/*
 * Builds label sets from video and ad records and hands them to the streaming tag of the current
 * asset. dispatchNewAsset has to come first: until it has made a tag, parts, ads and stops reach
 * no tag. Each part or ad combines its own length with the labels of the video it belongs to.
 */
#include "tracking/CRVNComScoreTracker.h"

#include "config/CRVNConfiguration.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kPublisherBrand = "rivozodorovud";

// The result refers to the string inside the argument, so it is valid only as long as that
// optional is.
const std::string& required(const std::optional<std::string>& value, const char* name)
{
    if (!value)
        throw std::invalid_argument(std::string("audience-measurement value missing: ") + name);
    return *value;
}

} // namespace

CRVNComScoreTracker::CRVNComScoreTracker()
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    auto& client = sdk::AudienceMeasurementClient::shared();
    client.setAppContext();
    // A missing value does not throw here, unlike in the labels, so a tracker can be made without
    // it.
    client.setCustomerC2(configuration.comScoreCustomerC2().value_or(""));
    client.setPublisherSecret(configuration.comScorePublisherSecretKey().value_or(""));
}

void CRVNComScoreTracker::dispatchNewAsset()
{
    // The assignment destroys the previous asset's tag; no stop is sent to it here.
    m_comScore = sdk::AudienceMeasurementClient::shared().createStreamingTag();
}

int32_t CRVNComScoreTracker::lengthInMilliseconds(double seconds)
{
    // Rounding comes before the range checks: 0.0625 seconds is 62.5 and gives 63. Results that
    // are not finite give 0 and larger ones are clamped, because casting an out-of-range double is
    // undefined.
    const double milliseconds = std::round(seconds * 1000.0);
    if (!std::isfinite(milliseconds))
        return 0;
    if (milliseconds >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (milliseconds <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(milliseconds);
}

sdk::AudienceLabels CRVNComScoreTracker::commonMetaDataWithVideoTrackData(const CRVNVideoTrackData& record)
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    return {
        { "ns_st_ci", record.contentID() },
        { "c2", required(configuration.comScoreCustomerC2(), "customer C2") },
        { "c3", "*null" },
        { "c4", kPublisherBrand },
        { "c6", record.comscoreCShow() },
        { "ns_st_ge", record.comscoreCGenre() },
        { "ns_st_ep", record.title() },
        { "ns_st_pr", record.showTitle() },
        { "ns_st_st", required(configuration.comScoreSTValue(), "ST value") },
        { "ns_st_pu", required(configuration.comScorePUValue(), "PU value") },
        { "ns_st_sn", record.seasonNumber() },
        { "ns_st_en", record.episodeNumber() },
        { "ns_ap_an", kPublisherBrand },
    };
}

void CRVNComScoreTracker::dispatchVideoPartWithData(const std::shared_ptr<const CRVNVideoTrackData>& record)
{
    if (!record)
        throw std::invalid_argument("a content part needs a video record");
    sdk::AudienceLabels labels { { "ns_st_cl", std::to_string(lengthInMilliseconds(record->duration())) } };
    // The common labels contain no "ns_st_cl", so the merge cannot clash with the length. They are
    // built before the tag is checked, so a missing configuration value throws even without a tag.
    labels.merge(commonMetaDataWithVideoTrackData(*record));
    if (m_comScore)
        m_comScore->playVideoContentPart(labels);
}

void CRVNComScoreTracker::dispatchVideoAdWithData(const std::shared_ptr<const CRVNAdTrackData>& record)
{
    if (!record || !record->currentVideoTrackData())
        throw std::invalid_argument("an ad needs an ad record with its video record");
    // The length is the ad's own, while the merged labels describe the video it plays with.
    sdk::AudienceLabels labels { { "ns_st_cl", std::to_string(lengthInMilliseconds(record->adDuration())) } };
    labels.merge(commonMetaDataWithVideoTrackData(*record->currentVideoTrackData()));
    if (m_comScore)
        m_comScore->playVideoAdvertisement(labels);
}

void CRVNComScoreTracker::dispatchStopEvent()
{
    // The tag is kept after a stop, so a later part or ad goes to the same one.
    if (m_comScore)
        m_comScore->stop();
}
