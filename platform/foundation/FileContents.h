// Reading a whole file into memory in one go (a stream iterator reads it a character at a time,
// which for a picture or a media file of a few megabytes costs milliseconds).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace fnd {

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> contentsOfFile(const std::filesystem::path& path);

} // namespace fnd
