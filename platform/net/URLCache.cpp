/*
 * Keeps one process-wide URLCache behind a mutex. The getter hands out a shared_ptr copy, so a
 * caller's cache stays alive when another one is installed.
 */
#include "platform/net/URLCache.h"

#include "platform/sdk/SdkCallRecorder.h"

#include <mutex>

namespace net {

namespace {

std::mutex g_mutex;

std::shared_ptr<URLCache>& installed()
{
    // Allocated once and never freed, so it stays usable while other statics are destroyed.
    // Callers hold g_mutex, because the reference leads to the shared pointer itself.
    static auto* cache = new std::shared_ptr<URLCache>(std::make_shared<URLCache>(4 * 1024 * 1024, 20 * 1024 * 1024, ""));
    return *cache;
}

} // namespace

URLCache::URLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
    : m_memoryCapacity(memoryCapacity)
    , m_diskCapacity(diskCapacity)
    , m_diskPath(std::move(diskPath))
{
}

std::shared_ptr<URLCache> URLCache::sharedURLCache()
{
    std::lock_guard lock(g_mutex);
    return installed();
}

void URLCache::setSharedURLCache(std::shared_ptr<URLCache> cache)
{
    if (!cache)
        return;
    // Recorded before the lock is taken, so the recorder never runs under g_mutex, and before
    // cache is moved from.
    sdk::SdkCallRecorder::shared().record("urlCache", "setSharedURLCache",
        { { "memoryCapacity", cache->memoryCapacity() }, { "diskCapacity", cache->diskCapacity() }, { "diskPath", cache->diskPath() } });
    std::lock_guard lock(g_mutex);
    installed() = std::move(cache);
}

} // namespace net
