// Helpers of the image-cache tests: image bodies for the local server, the log and the cache's
// announcements as they happen.
#pragma once

#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "util/CRVNDownloadManager.h"
#include "util/CRVNDownloadManagerTesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qmtest {

// A small PNG filled with one colour.
inline std::string pngBody(gfx::Color color)
{
    return gfx::Image::imageWithColor(color, { 4, 4 })->pngData().value();
}

class LogLines {
public:
    LogLines()
    {
        fnd::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogLines() { fnd::setLogSink({}); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    size_t countContaining(std::string_view text) const
    {
        size_t count = 0;
        for (const auto& line : lines)
            count += line.find(text) != std::string::npos;
        return count;
    }

    std::vector<std::string> lines;
};

// Tests of the image cache start as a fresh install: no shared manager set up yet, no index and no
// cached files (the tests of a process share one data folder, so those of earlier tests go). The
// base's constructor runs before a fixture's members, which may take the shared manager.
class ImageCacheTest : public ::testing::Test {
protected:
    ImageCacheTest()
    {
        resetSharedDownloadManagerForTesting();
        fnd::UserDefaults::resetForTesting(); // the index suite is read from its file again
        std::error_code ignored;
        std::filesystem::remove(fnd::applicationDataDirectory() / "Preferences" / "crvndownloadmanager.json", ignored);
        std::filesystem::remove_all(fnd::cachesDirectory() / "crvncached", ignored);
    }
};

// Every kDownloadManagerDownloadedItemNotification, with the sender it came from.
class DownloadedItems {
public:
    std::vector<fnd::Notification> notifications;

private:
    fnd::NotificationToken m_token = fnd::NotificationCenter::defaultCenter().addObserverForName(
        kDownloadManagerDownloadedItemNotification, [this](const fnd::Notification& notification) { notifications.push_back(notification); });
};

} // namespace qmtest
