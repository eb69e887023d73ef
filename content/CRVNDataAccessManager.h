// The placement and schedule requests: the live channel's schedule for yesterday to tomorrow (XML,
// read into a dictionary for the schedule parser), and two content-server requests that the
// application does not send, the feed placement and a feed by id. Each request answers a promise and
// reports itself to telemetry (QMTRequestReport, no download-speed sample). A failed request
// rejects its promise with the received error plus the request URL and reply text under
// "NewRelicErrorCustomMessage".
//
// The content store creates one and keeps it for the life of the process. Main thread only.
#pragma once

#include "platform/foundation/Promise.h"
#include "platform/net/HttpSession.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string_view>

class CRVNDataAccessManager {
public:
    // Runs setupRequestManager.
    CRVNDataAccessManager();

    // The content-server client of the two JSON requests: the configuration's content API base URL,
    // the form encoder, the JSON reader with fragments allowed, pinned when the environment asks.
    void setupRequestManager();
    const std::shared_ptr<net::HttpSession>& corvaneAPIRequestManager() const { return m_corvaneAPIRequestManager; }

    // The schedule of the day before until the day after today in the time zone (encoded into the
    // request), asked for as "application/xml"; fulfilled with the XML reply as a dictionary.
    fnd::Promise<nlohmann::json> requestScheduleForCurrentDayWithTimeZone(std::string_view timeZone);
    // The feed placement ("featured,shows").
    fnd::Promise<nlohmann::json> requestFeedPlacement();
    // The feed with the id (encoded into the path).
    fnd::Promise<nlohmann::json> requestFeedDataWithId(std::string_view feedId);

private:
    // GETs the relative path on the content-server client.
    fnd::Promise<nlohmann::json> requestContents(const std::string& path);

    std::shared_ptr<net::HttpSession> m_corvaneAPIRequestManager;
};
