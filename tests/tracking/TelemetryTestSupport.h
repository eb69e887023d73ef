// Shared pieces of the telemetry event tests: a recording tracker side (session id, version,
// environment, and every event time it is told), the manual clock, and a fresh device, screen,
// sign-in state and geolocation reply for each test.
#pragma once

#include "content/CRVNWatchService.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "signin/CRVNAuth.h"
#include "tracking/QMTEventSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class RecordingEventSource : public QMTEventSource {
public:
    std::string getCurrentSessionId() override { return sessionId; }
    std::optional<std::string> datamodel_version() const override { return datamodelVersion; }
    std::optional<std::string> app_environment() const override { return appEnvironment; }
    void setLastEventTimestamp(int64_t milliseconds) override { timestamps.push_back(milliseconds); }

    std::string sessionId = "0cc175b9c0f1b6a831c399e269772661";
    std::optional<std::string> datamodelVersion = "2.3";
    std::optional<std::string> appEnvironment = "qa";
    std::vector<int64_t> timestamps;
};

// The manual clock's calendar starts at 2026-01-15 12:00:00 UTC.
inline constexpr int64_t kClockStartMilliseconds = 1768478400000;

class TelemetryEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::Device::currentDevice().reset();
        ui::Screen::mainScreen().reset();
        ui::Application::sharedApplication().reset();
        CRVNWatchService::sharedService().setGeolocationInfo(std::nullopt);
        CRVNWatchService::sharedService().setGeoLocationCookie(std::nullopt);
    }

    static void useTablet()
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
        ui::Screen::mainScreen().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
    }

    // The base keys every event carries, with this fixture's values.
    nlohmann::json baseKeys(const std::string& eventType) const
    {
        return {
            { "event_type", eventType },
            { "event_time", kClockStartMilliseconds },
            { "session_id", source.sessionId },
            { "datamodel_version", *source.datamodelVersion },
            { "app_environment", *source.appEnvironment },
            { "network", "quillmere" },
        };
    }

    // The event's inner dictionary without its random id (checked on its own).
    static nlohmann::json withoutId(nlohmann::json inner)
    {
        inner.erase("event_id");
        return inner;
    }

    fnd::testing::ManualRunLoop loop;
    RecordingEventSource source;
};
