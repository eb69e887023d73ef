// Shared pieces of the push-prompt tests: an application delegate that counts push registrations,
// the manual clock, the time zone and a clean SDK call list.
#pragma once

#include "app/QMPushNotificationsRequestManager.h"
#include "config/CRVNConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pushtest {

class RegisteringDelegate : public ui::ApplicationDelegate, public QMPushNotificationsRegistering {
public:
    void registerForPushNotifications() override { ++registrations; }
    int registrations = 0;
};

class PushNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::gmt());
        m_pushSuite = CRVNConfiguration::sharedConfiguration().qmPushNotificationsData();
        // Every test starts as a fresh install: no answer kept from an earlier test in this process.
        fnd::UserDefaults::resetForTesting();
        std::filesystem::remove(fnd::UserDefaults::suiteNamed(CRVNConfiguration::sharedConfiguration().qmPushNotificationsData())->filePath());
        fnd::UserDefaults::resetForTesting();
        ui::Application::sharedApplication().reset();
        ui::Application::sharedApplication().setDelegate(delegate);
        sdk::SdkCallRecorder::shared().clear();
        fnd::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override
    {
        fnd::setLogSink({});
        ui::Application::sharedApplication().reset();
        fnd::TimeZone::setDefaultTimeZone(std::nullopt);
        // A test that kept its answers in a suite of its own leaves the application's name.
        CRVNConfiguration::sharedConfiguration().setQmPushNotificationsData(m_pushSuite);
    }

    void setNow(double secondsSince1970) { runLoop.clock().setWallNow(fnd::Date::dateWithTimeIntervalSince1970(secondsSince1970).wallTime()); }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<RegisteringDelegate> delegate = std::make_shared<RegisteringDelegate>();
    std::vector<std::string> logLines;

private:
    std::string m_pushSuite;
};

} // namespace pushtest
