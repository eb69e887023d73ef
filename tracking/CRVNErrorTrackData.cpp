/*
 * Builds error records through a chain of constructors, each adding its fields to those set by a
 * simpler one. Playback errors take the video and location records, other errors a code and a
 * screen, and fields that a chain does not set keep their defaults.
 */
#include "tracking/CRVNErrorTrackData.h"

CRVNErrorTrackData::CRVNErrorTrackData(std::optional<std::string> errorDescription)
    : m_errorDescription(std::move(errorDescription))
{
}

CRVNErrorTrackData::CRVNErrorTrackData(std::optional<std::string> errorDescription,
    const std::shared_ptr<const CRVNVideoTrackData>& videoTrackData, const std::shared_ptr<const CRVNGeoTrackData>& geoTrackData)
    : CRVNErrorTrackData(std::move(errorDescription))
{
    // The setters store copies, so later changes to the caller's records do not show here; a null
    // record stays null.
    setVideoTrackData(videoTrackData);
    setGeoTrackData(geoTrackData);
}

CRVNErrorTrackData::CRVNErrorTrackData(std::optional<std::string> errorDescription,
    const std::shared_ptr<const CRVNVideoTrackData>& videoTrackData, const std::shared_ptr<const CRVNGeoTrackData>& geoTrackData,
    std::optional<fnd::Error> error)
    : CRVNErrorTrackData(std::move(errorDescription), videoTrackData, geoTrackData)
{
    m_error = std::move(error);
    // Read from the member because the parameter has been moved from. Without an error the code
    // stays 0.
    if (m_error)
        m_errorCode = m_error->code;
}

CRVNErrorTrackData::CRVNErrorTrackData(std::optional<std::string> errorDescription, int64_t errorCode, CRVNAppScreen appScreen)
    : CRVNErrorTrackData(std::move(errorDescription))
{
    m_errorCode = errorCode;
    m_appScreen = appScreen;
}

CRVNErrorTrackData::CRVNErrorTrackData(std::optional<std::string> errorDescription, int64_t errorCode,
    CRVNAppScreen appScreen, std::optional<std::string> customMessage)
    : CRVNErrorTrackData(std::move(errorDescription), errorCode, appScreen)
{
    m_customMessage = std::move(customMessage);
}

std::shared_ptr<const CRVNErrorTrackData> CRVNErrorTrackData::forScreenError(const fnd::Error& error, CRVNAppScreen appScreen)
{
    std::optional<std::string> customMessage;
    // A value under the key that is not text is ignored, leaving the record without a custom
    // message.
    if (auto found = error.userInfo.find(kNewRelicErrorCustomMessage); found != error.userInfo.end() && found->is_string())
        customMessage = found->get<std::string>();
    return std::make_shared<const CRVNErrorTrackData>(error.localizedDescription(), static_cast<int64_t>(error.code), appScreen,
        std::move(customMessage));
}
