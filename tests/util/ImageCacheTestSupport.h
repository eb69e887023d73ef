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

#include <cstdint>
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

// A PNG whose header claims `width` x `height` pixels (its rows those of a small picture): a picture
// refused from its header.
inline std::string pngClaimingSize(uint32_t width, uint32_t height)
{
    std::string png = pngBody(gfx::Color::red_());
    auto put = [&png](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            png[at + static_cast<size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    };
    put(16, width); // IHDR's data follows the signature (8), its length (4) and its type (4)
    put(20, height);
    uint32_t crc = 0xFFFFFFFF; // over the chunk's type and data
    for (size_t at = 12; at < 12 + 4 + 13; ++at) {
        crc ^= static_cast<unsigned char>(png[at]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return png;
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
