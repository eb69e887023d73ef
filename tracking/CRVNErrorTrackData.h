// The record of an error: its description and code and, for playback errors, the error itself with
// copies of the playing video's and the viewer's location records; for other errors, the screen
// where it happened and the reporting screen's extra text.
#pragma once

#include "platform/foundation/Error.h"
#include "tracking/CRVNAppScreen.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The user-info key under which a request's error carries the custom message of its error record.
inline constexpr const char* kNewRelicErrorCustomMessage = "NewRelicErrorCustomMessage";

class CRVNErrorTrackData : public CRVNTrackData {
public:
    explicit CRVNErrorTrackData(std::optional<std::string> errorDescription);
    // A playback error: keeps copies of the records.
    CRVNErrorTrackData(std::optional<std::string> errorDescription, const std::shared_ptr<const CRVNVideoTrackData>& videoTrackData,
        const std::shared_ptr<const CRVNGeoTrackData>& geoTrackData);
    // The same with the error itself, whose code becomes the record's code.
    CRVNErrorTrackData(std::optional<std::string> errorDescription, const std::shared_ptr<const CRVNVideoTrackData>& videoTrackData,
        const std::shared_ptr<const CRVNGeoTrackData>& geoTrackData, std::optional<fnd::Error> error);
    // An error outside playback, on a screen.
    CRVNErrorTrackData(std::optional<std::string> errorDescription, int64_t errorCode, CRVNAppScreen appScreen);
    CRVNErrorTrackData(std::optional<std::string> errorDescription, int64_t errorCode, CRVNAppScreen appScreen,
        std::optional<std::string> customMessage);
    // A screen's failed request: the error's description and code, and as custom message its
    // user-info text under kNewRelicErrorCustomMessage when it has one.
    static std::shared_ptr<const CRVNErrorTrackData> forScreenError(const fnd::Error& error, CRVNAppScreen appScreen);

    const std::optional<std::string>& errorDescription() const { return m_errorDescription; }
    void setErrorDescription(std::optional<std::string> value) { m_errorDescription = std::move(value); }
    int64_t errorCode() const { return m_errorCode; }
    void setErrorCode(int64_t value) { m_errorCode = value; }
    std::shared_ptr<const CRVNVideoTrackData> videoTrackData() const { return m_videoTrackData; }
    // Keeps a copy.
    void setVideoTrackData(const std::shared_ptr<const CRVNVideoTrackData>& record)
    {
        m_videoTrackData = record ? record->copy() : nullptr;
    }
    std::shared_ptr<const CRVNGeoTrackData> geoTrackData() const { return m_geoTrackData; }
    // Keeps a copy.
    void setGeoTrackData(const std::shared_ptr<const CRVNGeoTrackData>& record)
    {
        m_geoTrackData = record ? record->copy() : nullptr;
    }
    CRVNAppScreen appScreen() const { return m_appScreen; }
    void setAppScreen(CRVNAppScreen value) { m_appScreen = value; }
    const std::optional<fnd::Error>& error() const { return m_error; }
    void setError(std::optional<fnd::Error> value) { m_error = std::move(value); }
    const std::optional<std::string>& customMessage() const { return m_customMessage; }
    void setCustomMessage(std::optional<std::string> value) { m_customMessage = std::move(value); }

private:
    std::optional<std::string> m_errorDescription;
    int64_t m_errorCode = 0;
    std::shared_ptr<const CRVNVideoTrackData> m_videoTrackData;
    std::shared_ptr<const CRVNGeoTrackData> m_geoTrackData;
    CRVNAppScreen m_appScreen = CRVNAppScreen::None;
    std::optional<fnd::Error> m_error;
    std::optional<std::string> m_customMessage;
};
