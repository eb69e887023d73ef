// A typed formatter for the application's texts, which carry Objective-C format placeholders:
// fnd::format("Expires in %ld days", 5), fnd::format("%@-build%@", version, build).
//
// Conversions: "%@" (any describable value: strings, numbers, booleans, JSON values, optionals,
// objects or pointers to objects with a description() method), "%d" "%i" "%u" "%x" "%X" "%o" with
// any length modifier ("%ld", "%lld", "%lu", "%qd", "%zu", ...: the argument's own type decides the
// value, so the modifier only documents it), "%f" "%F" "%e" "%E" "%g" "%G" "%a" "%A", "%s", "%c" "%C",
// "%%". Flags "-+ #0", width and precision (digits or "*", which takes an integer argument), and
// positional arguments ("%1$@", "%2$d") as in Foundation's format strings.
//
// Unlike printf, the arguments are checked: a placeholder without an argument, an argument that no
// placeholder uses, a mix of positional and sequential placeholders, an unknown conversion, or an
// argument of the wrong kind (a string for "%d", a double for "%d", a number for "%s") is a
// programming error and throws std::logic_error naming the placeholder. Integers are accepted by the
// floating-point conversions. Text is UTF-8; width and precision of "%@" and "%s" count characters.
//
// How "%@" describes a value, following Foundation's description:
// strings as they are; integers in decimal; booleans "1" and "0" (an NSNumber of a BOOL);
// floating-point numbers in their shortest exact form ("0.1", "3", "1e+20"); a JSON string as its
// text, a JSON number or boolean as above, JSON null as "<null>", JSON arrays and objects as compact
// JSON; an empty optional, a null pointer or a null const char* as "(null)".
#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace fnd {

namespace format_detail {

// One argument, checked against its placeholder when the text is built.
struct Argument {
    enum class Kind { SignedInteger, UnsignedInteger, Boolean, Character, Floating, String, Described };
    Kind kind = Kind::String;
    long long signedValue = 0;
    unsigned long long unsignedValue = 0;
    unsigned byteSize = 0; // of an integer, for "%x" and "%u" of a negative value (two's complement)
    double floatingValue = 0;
    std::string text; // a string, or the description of a described value
    bool isNull = false; // a null const char*: "(null)"
};

std::string describeNumber(double value);
std::string describeJSON(const nlohmann::json& value);
std::string describeArgument(const Argument& argument);

template<typename T>
concept HasDescription = requires(const T& value) {
    { value.description() } -> std::convertible_to<std::string>;
};

template<typename T>
Argument makeArgument(const T& value);

inline Argument describedArgument(std::string text)
{
    Argument argument;
    argument.kind = Argument::Kind::Described;
    argument.text = std::move(text);
    return argument;
}

template<typename T>
Argument makeArgument(const T& value)
{
    using U = std::remove_cvref_t<T>;
    Argument argument;
    if constexpr (std::is_same_v<U, bool>) {
        argument.kind = Argument::Kind::Boolean;
        argument.signedValue = value ? 1 : 0;
        argument.byteSize = 1;
    } else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, char8_t> || std::is_same_v<U, char16_t> || std::is_same_v<U, char32_t>) {
        argument.kind = Argument::Kind::Character;
        argument.signedValue = static_cast<long long>(value);
        argument.byteSize = sizeof(U);
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        argument.kind = Argument::Kind::SignedInteger;
        argument.signedValue = value;
        argument.byteSize = sizeof(U);
    } else if constexpr (std::is_integral_v<U>) {
        argument.kind = Argument::Kind::UnsignedInteger;
        argument.unsignedValue = value;
        argument.byteSize = sizeof(U);
    } else if constexpr (std::is_enum_v<U>) {
        return makeArgument(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_floating_point_v<U>) {
        argument.kind = Argument::Kind::Floating;
        argument.floatingValue = static_cast<double>(value);
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        argument.kind = Argument::Kind::String;
        if (value)
            argument.text = value;
        else
            argument.isNull = true;
    } else if constexpr (std::is_convertible_v<const U&, std::string_view> && !std::is_same_v<U, nlohmann::json>) {
        argument.kind = Argument::Kind::String;
        argument.text = std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<U, nlohmann::json>) {
        return describedArgument(describeJSON(value));
    } else if constexpr (HasDescription<U>) {
        return describedArgument(std::string(value.description()));
    } else if constexpr (requires { typename U::value_type; value.has_value(); *value; }) {
        // std::optional: the value, or "(null)" as Foundation prints nil.
        if (!value.has_value())
            return describedArgument("(null)");
        // "%@" only: "%d" or "%s" of a value that may be missing is a mistake.
        return describedArgument(describeArgument(makeArgument(*value)));
    } else if constexpr (std::is_pointer_v<U> || requires { value.get(); value.operator->(); }) {
        // Pointers and smart pointers to described objects.
        if (!value)
            return describedArgument("(null)");
        return makeArgument(*value);
    } else {
        static_assert(sizeof(U) == 0, "fnd::format: this argument type cannot be formatted; give it a description() method");
    }
    return argument;
}

std::string formatArguments(std::string_view format, std::span<const Argument> arguments);

} // namespace format_detail

// The format text with its placeholders filled from the arguments; throws std::logic_error when the
// placeholders and the arguments do not match (see above).
template<typename... Args>
std::string format(std::string_view format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return format_detail::formatArguments(format, {});
    } else {
        const format_detail::Argument arguments[] = { format_detail::makeArgument(args)... };
        return format_detail::formatArguments(format, arguments);
    }
}

} // namespace fnd
