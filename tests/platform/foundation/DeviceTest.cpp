/*
 * Checks the settings and identifiers of the one fnd::Device that the process shares. The fixture
 * resets it before and after each test, so settings do not pass from one test to the next. The
 * vendor identifier outlives a reset because it is kept in a file that goes with the data
 * directory, and the tests use reset() to stand for a new launch.
 */
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Device.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { fnd::Device::currentDevice().reset(); }
    void TearDown() override { fnd::Device::currentDevice().reset(); }
    fnd::Device& device() { return fnd::Device::currentDevice(); }
};

}

TEST_F(DeviceTest, PhoneAndTabletReportTheirModelAndScreen)
{
    EXPECT_EQ(device().userInterfaceIdiom(), fnd::UserInterfaceIdiom::Phone);
    EXPECT_EQ(device().model(), "iPhone");
    EXPECT_EQ(device().screenBounds(), gfx::Rect(0, 0, 375, 667));
    EXPECT_EQ(device().screenScale(), 2);

    device().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_TRUE(device().isPad());
    EXPECT_EQ(device().model(), "iPad");
    EXPECT_EQ(device().screenBounds(), gfx::Rect(0, 0, 1024, 768)); // landscape
    EXPECT_EQ(device().screenScale(), 2);
    EXPECT_EQ(device().systemName(), "iOS");
    EXPECT_FALSE(device().systemVersion().empty());
}

TEST_F(DeviceTest, ASmallerPhoneScreenLastsUntilTheDeviceIsChosenAgain)
{
    device().setPhoneScreenSize({ 320, 568 });
    EXPECT_EQ(device().screenBounds(), gfx::Rect(0, 0, 320, 568));
    EXPECT_EQ(device().model(), "iPhone");
    // The idiom is Phone already, yet setting it again must bring back the default screen; a
    // setter that returned early on an unchanged value would break this.
    device().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    EXPECT_EQ(device().screenBounds(), gfx::Rect(0, 0, 375, 667));

    device().setPhoneScreenSize({ 320, 568 });
    device().reset();
    EXPECT_EQ(device().screenBounds(), gfx::Rect(0, 0, 375, 667));
}

TEST_F(DeviceTest, IdentifierForVendorIsAnUpperCaseUUIDKeptAcrossLaunches)
{
    auto identifier = device().identifierForVendor();
    // The fixed 4 marks a version 4 (random) UUID, and 8, 9, A or B is its variant digit.
    EXPECT_TRUE(std::regex_match(identifier, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << identifier;
    EXPECT_EQ(device().identifierForVendor(), identifier);

    device().reset(); // a new launch: only the file remembers
    EXPECT_TRUE(std::filesystem::exists(fnd::Device::identifierForVendorPath()));
    EXPECT_EQ(device().identifierForVendor(), identifier);
}

TEST_F(DeviceTest, ADamagedIdentifierFileIsReplacedByANewIdentifier)
{
    auto path = fnd::Device::identifierForVendorPath();
    // An ofstream does not create folders, so without this the damaged file might never be written
    // when the test runs alone.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "garbage";
    auto identifier = device().identifierForVendor();
    EXPECT_EQ(identifier.size(), 36u);
    // Forgets the identifier in memory, so the next read shows that the new one was saved over the
    // damaged file.
    device().reset();
    EXPECT_EQ(device().identifierForVendor(), identifier);
}

TEST_F(DeviceTest, AnotherDataDirectoryHasItsOwnIdentifier)
{
    auto first = device().identifierForVendor();
    auto original = fnd::applicationDataDirectory();
    fnd::setApplicationDataDirectory(qmtest::dataDirectory() / "other");
    // No reset comes between the two reads, so the device must notice the new directory itself and
    // not repeat the identifier it already gave.
    auto second = device().identifierForVendor();
    // Put back before the checks, because the directory is process-wide and the last check needs
    // the first identifier again.
    fnd::setApplicationDataDirectory(original);
    EXPECT_NE(first, second);
    EXPECT_EQ(device().identifierForVendor(), first);
}

TEST_F(DeviceTest, AdvertisingAndRadioSettingsAreThoseLastSet)
{
    EXPECT_EQ(device().advertisingIdentifier(), fnd::kDeviceZeroUUIDString);
    EXPECT_FALSE(device().isAdvertisingTrackingEnabled());
    EXPECT_FALSE(device().currentRadioAccessTechnology());

    device().setAdvertisingIdentifier("6D92078A-8246-4BA4-AE5B-76104861E7DC", /*trackingEnabled=*/true);
    device().setCurrentRadioAccessTechnology(std::string(fnd::CTRadioAccessTechnologyLTE));
    device().setScreenScale(1);
    EXPECT_EQ(device().advertisingIdentifier(), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
    EXPECT_TRUE(device().isAdvertisingTrackingEnabled());
    EXPECT_EQ(device().currentRadioAccessTechnology(), "CTRadioAccessTechnologyLTE");
    EXPECT_EQ(device().screenScale(), 1);
}
