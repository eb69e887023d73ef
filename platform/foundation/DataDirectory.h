// Where the application keeps its state: user defaults and their suites, cookies, the Caches folder.
// Set once at start (the runner's --data-dir or QUILLMERE_DATA_DIR); tests point it at a fresh
// temporary folder. Without a setting: $QUILLMERE_DATA_DIR, else ~/.local/share/quillmere.
#pragma once

#include <filesystem>

namespace fnd {

std::filesystem::path applicationDataDirectory();
void setApplicationDataDirectory(std::filesystem::path directory);
// <data>/Library/Caches, created on demand by whoever writes there.
std::filesystem::path cachesDirectory();

} // namespace fnd
