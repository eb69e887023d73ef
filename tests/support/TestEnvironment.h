// Every test process gets a fresh, empty data directory (user defaults, cookies, caches), removed
// when the process ends.
#pragma once

#include <filesystem>

namespace qmtest {

// The data directory of this test process.
std::filesystem::path dataDirectory();

} // namespace qmtest
