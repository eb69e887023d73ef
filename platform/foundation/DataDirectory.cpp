/*
 * Picks the data directory on the first request that finds none set, from the environment or a
 * temporary-folder fallback, and keeps it under a mutex for later callers.
 */
#include "platform/foundation/DataDirectory.h"

#include <cstdlib>
#include <mutex>

namespace fnd {

namespace {
std::mutex g_mutex;
std::filesystem::path g_directory;
}

std::filesystem::path applicationDataDirectory()
{
    std::lock_guard lock(g_mutex);
    // An empty path means not resolved yet, so setting an empty directory makes the next call
    // consult the environment again.
    if (g_directory.empty()) {
        if (const char* env = std::getenv("QUILLMERE_DATA_DIR"); env && *env)
            g_directory = env;
        else if (const char* home = std::getenv("HOME"); home && *home)
            g_directory = std::filesystem::path(home) / ".local" / "share" / "quillmere";
        else
            g_directory = std::filesystem::temp_directory_path() / "quillmere";
    }
    return g_directory;
}

void setApplicationDataDirectory(std::filesystem::path directory)
{
    std::lock_guard lock(g_mutex);
    g_directory = std::move(directory);
}

std::filesystem::path cachesDirectory() { return applicationDataDirectory() / "Library" / "Caches"; }

} // namespace fnd
