/*
 * Builds an ad event's record and turns it into text; both constructors end up in the same
 * initialisation, and the two text methods only read the fields.
 */
#include "tracking/CRVNAdTrackData.h"

#include "platform/foundation/Format.h"

CRVNAdTrackData::CRVNAdTrackData(int64_t contextType, int64_t adBreakIndex, int64_t adInstanceIndex,
    const std::optional<std::string>& assetId, const std::shared_ptr<const CRVNVideoTrackData>& currentVideoTrackData,
    double adDuration)
    : m_contextType(contextType)
    , m_adInstanceIndex(adInstanceIndex)
    , m_adBreakIndex(adBreakIndex)
    , m_assetId(assetId.value_or(std::string()))
    , m_adDuration(adDuration)
{
    // Going through the setter gives construction the same copy step as later updates, and a null
    // record stays null.
    setCurrentVideoTrackData(currentVideoTrackData);
}

CRVNAdTrackData::CRVNAdTrackData(int64_t contextType, int64_t adBreakIndex, int64_t adInstanceIndex,
    const std::optional<std::string>& assetId, double currentInterval,
    const std::shared_ptr<const CRVNVideoTrackData>& currentVideoTrackData, double adDuration)
    : CRVNAdTrackData(contextType, adBreakIndex, adInstanceIndex, assetId, currentVideoTrackData, adDuration)
{
    // A delegating constructor cannot initialise members itself, so the playhead is set here; the
    // shorter constructor leaves it at 0.
    m_interval = currentInterval;
}

std::optional<std::string> CRVNAdTrackData::contextTypeToString() const
{
    // The type is held as a plain integer, so values outside the enum can arrive: 1 gives
    // "midroll", 3 gives nothing.
    switch (m_contextType) {
    case static_cast<int64_t>(CRVNAdContextType::PreRoll): return "preroll";
    case static_cast<int64_t>(CRVNAdContextType::MidRoll): return "midroll";
    case static_cast<int64_t>(CRVNAdContextType::PostRoll): return "postroll";
    default: return std::nullopt;
    }
}

std::string CRVNAdTrackData::description() const
{
    // The labels ending in Count print indexes, so an event about the whole break shows
    // adInstanceCount: -1.
    return fnd::format("{contextType: %ld, adBreakCount:%ld, adInstanceCount: %ld}", m_contextType, m_adBreakIndex, m_adInstanceIndex);
}
