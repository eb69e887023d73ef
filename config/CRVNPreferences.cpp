/*
 * Passes the quality choices straight through to the standard user defaults as plain integers,
 * checking neither the key nor the range.
 */
#include "config/CRVNPreferences.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

CRVNPreferences& CRVNPreferences::sharedPreferences()
{
    static CRVNPreferences preferences;
    return preferences;
}

int64_t CRVNPreferences::qualityForKey(std::string_view key) const
{
    return fnd::UserDefaults::standardUserDefaults().integerForKey(key);
}

void CRVNPreferences::setQuality(int64_t quality, std::string_view key)
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Has to come before synchronize(), which can only write what the defaults already hold.
    defaults.setInteger(quality, key);
    // The value stays in memory and the next change retries the write.
    if (!defaults.synchronize())
        fnd::logMessage("Preferences: the stream-quality choice could not be written to disk yet");
}
