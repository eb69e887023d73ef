// The process's shared URL cache: its memory and disk capacities and its folder (relative to the
// Caches folder). The HTTP client of this build caches nothing itself; the object carries the
// values the application installs. Installing one is recorded in sdk::SdkCallRecorder under the
// service "urlCache".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace net {

class URLCache {
public:
    URLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath);

    // The installed cache; the default one (4 MiB in memory, 20 MiB on disk, no folder) until one
    // is installed.
    static std::shared_ptr<URLCache> sharedURLCache();
    // Installs the cache; nothing installs the default again.
    static void setSharedURLCache(std::shared_ptr<URLCache> cache);

    uint64_t memoryCapacity() const { return m_memoryCapacity; }
    uint64_t diskCapacity() const { return m_diskCapacity; }
    const std::string& diskPath() const { return m_diskPath; }

private:
    uint64_t m_memoryCapacity;
    uint64_t m_diskCapacity;
    std::string m_diskPath;
};

} // namespace net
