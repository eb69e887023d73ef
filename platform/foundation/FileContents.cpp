#include "platform/foundation/FileContents.h"

#include <cstdio>
#include <memory>

namespace fnd {

std::optional<std::string> contentsOfFile(const std::filesystem::path& path)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return std::nullopt;
    std::error_code error;
    const auto expected = std::filesystem::file_size(path, error);
    std::string bytes;
    if (!error)
        bytes.reserve(static_cast<size_t>(expected));
    // Read to the end rather than trusting the size: the file may have grown or shrunk since.
    char buffer[64 * 1024];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, got);
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return bytes;
}

} // namespace fnd
