// Helpers of the image-cache tests: image bodies for the local server, the log and the cache's
// announcements as they happen.
#pragma once

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "util/CRVNDownloadManager.h"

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

// Every kDownloadManagerDownloadedItemNotification, with the sender it came from.
class DownloadedItems {
public:
    std::vector<fnd::Notification> notifications;

private:
    fnd::NotificationToken m_token = fnd::NotificationCenter::defaultCenter().addObserverForName(
        kDownloadManagerDownloadedItemNotification, [this](const fnd::Notification& notification) { notifications.push_back(notification); });
};

} // namespace qmtest
