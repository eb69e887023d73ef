// Universally unique identifiers (RFC 4122): random ones (version 4, from OpenSSL's random
// generator) and ones read from their text. The text form is Foundation's: upper-case
// hexadecimal in groups of 8-4-4-4-12 ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // A new random identifier (version 4, variant RFC 4122).
    static UUID create();
    // The identifier written in the text ("8-4-4-4-12" hexadecimal digits, either case); nothing
    // for any other text.
    static std::optional<UUID> fromString(std::string_view text);
    explicit UUID(const Bytes& bytes) : m_bytes(bytes) {}

    const Bytes& bytes() const { return m_bytes; }
    std::string uuidString() const;

    bool operator==(const UUID&) const = default;

private:
    Bytes m_bytes {};
};

} // namespace fnd
