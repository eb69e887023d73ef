#include "platform/foundation/FileContents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace std::string_literals;

namespace {

TEST(FileContentsTest, AFileIsReadWholeByteForByteAndAMissingOneIsNothing)
{
    const auto folder = std::filesystem::temp_directory_path() / ("qm-file-contents-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    // Larger than one read, not a multiple of it, with bytes of every value (NUL among them).
    std::string bytes;
    for (size_t i = 0; i < 200'003; ++i)
        bytes.push_back(static_cast<char>((i * 31 + i / 256) & 0xFF));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = { { "empty", "" }, { "short", "a\0b"s }, { "long", bytes } };
    for (const auto& c : cases) {
        const auto file = folder / c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_EQ(fnd::contentsOfFile(file), c.bytes) << c.name;
    }
    EXPECT_EQ(fnd::contentsOfFile(folder / "missing"), std::nullopt);
    EXPECT_EQ(fnd::contentsOfFile(folder), std::nullopt); // a folder is no file to read

    std::filesystem::remove_all(folder);
}

} // namespace
