#include "config/CRVNPreferences.h"

#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The choices live in the standard user defaults, which outlive a test in this process: each test
// starts as a viewer who has chosen nothing, in memory and on disk.
class CRVNPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(PREFERENCE_QUALITY_STREAM_WIFI);
        defaults.removeObjectForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
        ASSERT_TRUE(defaults.synchronize());
    }
};

} // namespace

TEST_F(CRVNPreferencesTest, QualitiesReadZeroUntilSetAndThenWhatWasSet)
{
    auto& preferences = CRVNPreferences::sharedPreferences();
    EXPECT_EQ(&CRVNPreferences::sharedPreferences(), &preferences);
    EXPECT_EQ(preferences.qualityForKey(PREFERENCE_QUALITY_STREAM_WIFI), 0);
    EXPECT_EQ(preferences.qualityForKey(PREFERENCE_QUALITY_STREAM_CELLULAR), 0);

    preferences.setQuality(static_cast<int64_t>(CRVNStreamQuality::Medium), PREFERENCE_QUALITY_STREAM_WIFI);
    preferences.setQuality(static_cast<int64_t>(CRVNStreamQuality::WiFiOnly), PREFERENCE_QUALITY_STREAM_CELLULAR);
    EXPECT_EQ(preferences.qualityForKey(PREFERENCE_QUALITY_STREAM_WIFI), 2);
    EXPECT_EQ(preferences.qualityForKey(PREFERENCE_QUALITY_STREAM_CELLULAR), 4);

    preferences.setQuality(static_cast<int64_t>(CRVNStreamQuality::High), PREFERENCE_QUALITY_STREAM_CELLULAR);
    EXPECT_EQ(preferences.qualityForKey(PREFERENCE_QUALITY_STREAM_CELLULAR), 3);
    EXPECT_EQ(preferences.qualityForKey(PREFERENCE_QUALITY_STREAM_WIFI), 2); // the other choice stays
}

TEST_F(CRVNPreferencesTest, AChoiceIsOnDiskAsSoonAsItIsSet)
{
    CRVNPreferences().setQuality(3, PREFERENCE_QUALITY_STREAM_WIFI);
    // Read the file itself, as a process started after a crash here would.
    std::ifstream file(fnd::UserDefaults::standardUserDefaults().filePath());
    ASSERT_TRUE(file);
    const auto stored = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["values"]["PREFERENCE_QUALITY_STREAM_WIFI"], 3);

    fnd::UserDefaults::resetForTesting();
    EXPECT_EQ(CRVNPreferences().qualityForKey(PREFERENCE_QUALITY_STREAM_WIFI), 3);
}
