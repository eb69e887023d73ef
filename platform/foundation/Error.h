// Errors as values: a string domain, an integer code and a user-info dictionary, as the
// application's services report them. Result<T> carries either a value or an Error.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace fnd {

inline constexpr std::string_view kLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr std::string_view kLocalizedFailureReasonKey = "NSLocalizedFailureReason";
inline constexpr std::string_view kUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr std::string_view kURLErrorFailingURLStringKey = "NSErrorFailingURLStringKey";

// Domains of the platform layer's own errors.
inline constexpr std::string_view kURLErrorDomain = "NSURLErrorDomain";
inline constexpr std::string_view kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::string_view kPOSIXErrorDomain = "NSPOSIXErrorDomain";

struct Error {
    std::string domain;
    long code = 0;
    nlohmann::json userInfo = nlohmann::json::object();

    Error() = default;
    Error(std::string_view domain, long code, nlohmann::json userInfo = nlohmann::json::object());
    // A convenience for the common case: the description goes under kLocalizedDescriptionKey.
    static Error withDescription(std::string_view domain, long code, std::string_view description);

    // The text under kLocalizedDescriptionKey, or Foundation's generic sentence naming the
    // domain and code.
    std::string localizedDescription() const;

    bool operator==(const Error& other) const = default;
};

// Either a value or an error. Outside data never throws: parsers answer a Result.
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_storage(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_storage); }
    T& value() & { return std::get<0>(m_storage); }
    T&& value() && { return std::get<0>(std::move(m_storage)); }
    const Error& error() const { return std::get<1>(m_storage); }

private:
    std::variant<T, Error> m_storage;
};

} // namespace fnd
