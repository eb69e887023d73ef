/*
 * Builds a text from a format string and typed arguments in one left-to-right scan.
 * formatArguments creates a Formatter for a single call, and its run method copies literal text
 * and hands each percent sign to placeholder, which parses the specification, claims an argument
 * through take and passes both to convert. From there text goes through padText and numbers
 * through printNumber. The scan shares the next argument index, the positional or sequential mode
 * and a record of used arguments, which is checked once the whole text has been read. Mismatches
 * between text and arguments throw std::logic_error.
 */
#include "platform/foundation/Format.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace fnd::format_detail {

// Without a format or precision, std::to_chars writes the shortest digits that read back as the
// same double, whatever the locale. That takes far fewer than 64 characters, so the result's error
// code is not consulted.
std::string describeNumber(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string describeJSON(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        // Returned directly because dump would add quotes and escapes.
        return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        // Signed and unsigned numbers are read separately so that values above the int64 maximum
        // keep their value.
        return std::to_string(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return describeNumber(value.get<double>());
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? "1" : "0";
    case nlohmann::json::value_t::null:
        return "<null>";
    default:
        // Arrays and objects land here. An indent of -1 keeps them on one line, and the replace
        // handler substitutes invalid UTF-8 where the default handler would throw.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

namespace {

using Kind = Argument::Kind;

// An absent width or precision is not the same as zero: no precision leaves a string whole, while
// precision 0 cuts it to nothing.
struct Placeholder {
    std::string flags;
    std::optional<int> width;
    std::optional<int> precision;
    char conversion = 0;
    // A view into the format text, so it is valid only as long as that text is.
    std::string_view text; // the whole placeholder, for messages
    int number = 0; // 1-based placeholder number, for messages
};

// Being noreturn, it lets callers go on without a return after a failed check. Set the
// placeholder's text before calling, since the message quotes it.
[[noreturn]] void fail(std::string_view format, const Placeholder& placeholder, std::string_view problem)
{
    throw std::logic_error("fnd::format: placeholder \"" + std::string(placeholder.text) + "\" (number " + std::to_string(placeholder.number)
        + ") in \"" + std::string(format) + "\" " + std::string(problem));
}

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::SignedInteger:
    case Kind::UnsignedInteger:
        return "an integer";
    case Kind::Boolean:
        return "a boolean";
    case Kind::Character:
        return "a character";
    case Kind::Floating:
        return "a floating-point number";
    case Kind::String:
        return "a string";
    case Kind::Described:
        return "an object";
    }
    // Reached only by a value outside the enumeration.
    return "a value";
}

// Booleans and characters count as integers here, so "%d" of true prints 1. Conversions that want
// a narrower set add their own test.
bool isInteger(Kind kind)
{
    return kind == Kind::SignedInteger || kind == Kind::UnsignedInteger || kind == Kind::Boolean || kind == Kind::Character;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). The two bytes C3 A9 of "é"
// therefore count as one.
size_t codePointCount(std::string_view text)
{
    size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// The first `count` characters of the UTF-8 text.
std::string_view firstCodePoints(std::string_view text, size_t count)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut waits for the first byte of the next character, so a multi-byte character is
            // never split. With count 1 and the bytes C3 A9 61, the scan passes A9 and stops at
            // 61, returning two bytes.
            if (seen == count)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

// Picks the sequence length by the size of the code point, then puts six bits in each continuation
// byte. U+20AC takes the three-byte branch and becomes E2 82 AC.
std::string utf8(unsigned long codePoint)
{
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x110000) {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out = "\xEF\xBF\xBD"; // U+FFFD for a value that is no code point
    }
    return out;
}

// Text padded to the width with blanks (left or right by the "-" flag), after truncation to the
// precision; both count characters.
std::string padText(std::string_view text, const Placeholder& placeholder)
{
    if (placeholder.precision)
        text = firstCodePoints(text, static_cast<size_t>(*placeholder.precision));
    std::string out;
    // Measured after the truncation, so width applies to what is left: "abc" with width 5 and
    // precision 2 gives three blanks and "ab".
    size_t length = codePointCount(text);
    size_t width = placeholder.width ? static_cast<size_t>(*placeholder.width) : 0;
    bool left = placeholder.flags.find('-') != std::string::npos;
    // The comparison must come before the subtraction, because both values are unsigned and a
    // longer text would wrap to a huge count.
    if (!left && width > length)
        out.append(width - length, ' ');
    out.append(text);
    if (left && width > length)
        out.append(width - length, ' ');
    return out;
}

// The C library does the digits: the printf conversion was assembled here from the parsed placeholder and the argument has the type the
// conversion names, so the call is checked by construction.
template<typename T>
std::string printNumber(const Placeholder& placeholder, std::string_view lengthModifier, char conversion, T value)
{
    // Flags "-", width 8, precision 2 and conversion 'f' assemble to "%-8.2f".
    std::string cFormat = "%" + placeholder.flags;
    if (placeholder.width)
        cFormat += std::to_string(*placeholder.width);
    if (placeholder.precision)
        cFormat += "." + std::to_string(*placeholder.precision);
    // The modifier comes from the caller and not from the format text. It has to match T: "ll" for
    // the long long types, empty for double.
    cFormat += lengthModifier;
    cFormat += conversion;
    // The first call only measures; the second one writes into a buffer of that size.
    int size = std::snprintf(nullptr, 0, cFormat.c_str(), value);
    if (size < 0)
        return {};
    // The extra byte holds the terminator that snprintf writes, and the resize below drops it
    // again.
    std::string out(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), cFormat.c_str(), value);
    out.resize(static_cast<size_t>(size));
    return out;
}

// Gives the value that the unsigned conversions print. A 4-byte -1 is widened to 64 set bits, then
// masked to 0xFFFFFFFF, so "%x" shows ffffffff and not sixteen digits.
unsigned long long asUnsigned(const Argument& argument)
{
    if (argument.kind == Kind::UnsignedInteger)
        return argument.unsignedValue;
    auto bits = static_cast<unsigned long long>(argument.signedValue);
    // Eight-byte values skip the mask: they need none, and shifting by 64 bits would be undefined.
    if (argument.signedValue < 0 && argument.byteSize < sizeof(unsigned long long))
        bits &= (1ULL << (8 * argument.byteSize)) - 1; // two's complement in the argument's own width
    return bits;
}

} // namespace

// The text for "%@", which accepts every kind. makeArgument also calls it to describe the value
// inside an optional.
std::string describeArgument(const Argument& argument)
{
    switch (argument.kind) {
    case Kind::SignedInteger:
        return std::to_string(argument.signedValue);
    case Kind::UnsignedInteger:
        return std::to_string(argument.unsignedValue);
    case Kind::Boolean:
        return argument.signedValue ? "1" : "0";
    case Kind::Character:
        return utf8(static_cast<unsigned long>(argument.signedValue));
    case Kind::Floating:
        return describeNumber(argument.floatingValue);
    case Kind::String:
        return argument.isNull ? "(null)" : argument.text;
    case Kind::Described:
        return argument.text;
    }
    return {};
}

namespace {

// Holds the state of one scan, so an instance serves one run. It keeps views of the format and the
// arguments, which must both outlive it.
class Formatter {
public:
    Formatter(std::string_view format, std::span<const Argument> arguments)
        : m_format(format)
        , m_arguments(arguments)
        , m_used(arguments.size(), false)
    {
    }

    std::string run()
    {
        std::string out;
        size_t i = 0;
        while (i < m_format.size()) {
            size_t percent = m_format.find('%', i);
            if (percent == std::string_view::npos) {
                out.append(m_format.substr(i));
                break;
            }
            out.append(m_format.substr(i, percent - i));
            // The returned index lies past the placeholder, so the loop moves forward each time.
            // For "a%db" it is 3, and "b" is copied next.
            i = placeholder(percent, out);
        }
        // This can only be decided after the scan, as positional placeholders may come in any
        // order. "%2$@" with two arguments throws, because argument 1 was not used.
        for (size_t n = 0; n < m_used.size(); ++n) {
            if (!m_used[n])
                throw std::logic_error("fnd::format: argument " + std::to_string(n + 1) + " (" + kindName(m_arguments[n].kind)
                    + ") is not used by any placeholder of \"" + std::string(m_format) + "\"");
        }
        return out;
    }

private:
    // Unknown lasts until the first argument is taken; after that the mode is fixed for the whole
    // text.
    enum class Mode { Unknown, Sequential, Positional };

    // Parses the placeholder at `start` ("%..."), appends its text and answers where the text goes on.
    size_t placeholder(size_t start, std::string& out)
    {
        Placeholder placeholder;
        placeholder.number = ++m_placeholderCount;
        size_t i = start + 1;
        // Reading past the end yields '\0', which matches no digit, flag or modifier, so the
        // parsing steps below need no bounds checks.
        auto at = [&](size_t k) { return k < m_format.size() ? m_format[k] : '\0'; };
        // Advances k over the digits and returns 0 if there are none. The limit is tested after
        // each digit, so the value stops growing long before it could overflow.
        auto readNumber = [&](size_t& k) {
            long value = 0;
            while (at(k) >= '0' && at(k) <= '9') {
                value = value * 10 + (at(k) - '0');
                if (value > 100000) {
                    placeholder.text = m_format.substr(start, k + 1 - start);
                    fail(m_format, placeholder, "has a width, precision or position that is too large");
                }
                ++k;
            }
            return static_cast<int>(value);
        };

        // A position "n$".
        std::optional<size_t> position;
        {
            // Digits are read with a trial index, since they may be a position or a width. In
            // "%2$d" the '$' confirms position 2, stored as index 1. In "%12d" there is no '$', so
            // i stays put and the digits are read again as the width.
            size_t k = i;
            int n = readNumber(k);
            if (k > i && at(k) == '$') {
                placeholder.text = m_format.substr(start, k + 1 - start);
                if (n == 0)
                    fail(m_format, placeholder, "has position 0; positions start at 1");
                position = static_cast<size_t>(n - 1);
                i = k + 1;
            }
        }
        while (std::string_view("-+ #0").find(at(i)) != std::string_view::npos && at(i) != '\0')
            placeholder.flags += m_format[i++];
        bool starWidth = false;
        bool starPrecision = false;
        if (at(i) == '*') {
            // Only noted for now. The arguments are taken once the conversion is known to be
            // valid.
            starWidth = true;
            ++i;
        } else if (at(i) >= '1' && at(i) <= '9') {
            // A leading zero was already consumed as a flag, so "%05d" arrives here with flag "0"
            // and width 5.
            placeholder.width = readNumber(i);
        }
        if (at(i) == '.') {
            ++i;
            if (at(i) == '*') {
                starPrecision = true;
                ++i;
            } else {
                placeholder.precision = readNumber(i); // "%.f" is precision 0
            }
        }
        std::string_view lengthModifiers = "hlqLzjt";
        // Modifiers are skipped and not kept, as the argument's own kind decides which one
        // printNumber gets.
        while (at(i) != '\0' && lengthModifiers.find(at(i)) != std::string_view::npos)
            ++i;
        placeholder.conversion = at(i);
        placeholder.text = m_format.substr(start, std::min(i + 1, m_format.size()) - start);
        if (placeholder.conversion == '\0')
            fail(m_format, placeholder, "ends the text without a conversion");
        ++i;

        if (placeholder.conversion == '%') {
            out += '%';
            // "%%" takes no argument, so it is left out of the numbering used in messages.
            --m_placeholderCount;
            return i;
        }
        // The default branch of convert relies on this check: any letter it does not name there is
        // a floating-point conversion.
        if (std::string_view("@dDiuUxXoOfFeEgGaAscC").find(placeholder.conversion) == std::string_view::npos)
            fail(m_format, placeholder, "has an unknown or unsupported conversion");

        if (starWidth || starPrecision) {
            if (position)
                fail(m_format, placeholder, "uses \"*\" with a positional argument, which is not supported");
            // Width, then precision, then the value: this is the order in which printf consumes
            // its arguments.
            if (starWidth) {
                long long width = takeInteger(placeholder, "for its \"*\" width");
                if (width < 0) {
                    // As in printf, a negative width means left alignment: -6 becomes flag "-"
                    // with width 6.
                    placeholder.flags += '-';
                    width = -width;
                }
                placeholder.width = static_cast<int>(std::min(width, 100000LL));
            }
            if (starPrecision) {
                long long precision = takeInteger(placeholder, "for its \"*\" precision");
                // A negative precision counts as none given, so the field stays unset.
                if (precision >= 0)
                    placeholder.precision = static_cast<int>(std::min(precision, 100000LL));
            }
        }
        const Argument& argument = take(placeholder, position);
        out += convert(placeholder, argument);
        return i;
    }

    // Pairs a placeholder with its argument and marks it used. The first call fixes the mode. A
    // positional argument may be taken repeatedly, while m_next advances only for sequential ones.
    const Argument& take(const Placeholder& placeholder, std::optional<size_t> position)
    {
        Mode mode = position ? Mode::Positional : Mode::Sequential;
        if (m_mode == Mode::Unknown)
            m_mode = mode;
        else if (m_mode != mode)
            fail(m_format, placeholder, "mixes positional and sequential placeholders");
        size_t index = position ? *position : m_next++;
        if (index >= m_arguments.size())
            fail(m_format, placeholder, "has no argument (" + std::to_string(m_arguments.size()) + " given)");
        m_used[index] = true;
        return m_arguments[index];
    }

    // Stricter than isInteger: booleans and characters are refused as a width or precision.
    long long takeInteger(const Placeholder& placeholder, std::string_view what)
    {
        const Argument& argument = take(placeholder, std::nullopt);
        if (argument.kind == Kind::SignedInteger)
            return argument.signedValue;
        if (argument.kind == Kind::UnsignedInteger)
            return static_cast<long long>(std::min(argument.unsignedValue, 100000ULL));
        fail(m_format, placeholder, "needs an integer " + std::string(what) + " but got " + kindName(argument.kind));
    }

    std::string convert(const Placeholder& placeholder, const Argument& argument)
    {
        // Does not return, because fail throws. Code after a kind check may therefore rely on the
        // kind.
        auto wrongKind = [&](std::string_view expected) {
            fail(m_format, placeholder, "needs " + std::string(expected) + " but got " + kindName(argument.kind));
        };
        switch (placeholder.conversion) {
        case '@':
            return padText(describeArgument(argument), placeholder);
        case 's':
            if (argument.kind != Kind::String)
                wrongKind("a string");
            return padText(argument.isNull ? "(null)" : argument.text, placeholder);
        case 'c':
        case 'C':
            if (!isInteger(argument.kind) || argument.kind == Kind::Boolean)
                wrongKind("a character");
            {
                Placeholder textPlaceholder = placeholder;
                // Precision has no meaning for a single character, and padText would cut the
                // character away at precision 0.
                textPlaceholder.precision.reset();
                unsigned long codePoint = argument.kind == Kind::UnsignedInteger ? static_cast<unsigned long>(argument.unsignedValue)
                                                                                  : static_cast<unsigned long>(asUnsigned(argument));
                return padText(utf8(codePoint), textPlaceholder);
            }
        case 'd':
        case 'D':
        case 'i':
            if (!isInteger(argument.kind))
                wrongKind("an integer");
            if (argument.kind == Kind::UnsignedInteger)
                return printNumber(placeholder, "ll", 'u', argument.unsignedValue);
            return printNumber(placeholder, "ll", 'd', argument.signedValue);
        case 'u':
        case 'U':
        case 'x':
        case 'X':
        case 'o':
        case 'O': {
            if (!isInteger(argument.kind))
                wrongKind("an integer");
            // 'U' and 'O' are not standard printf conversions and are mapped to their lower-case
            // forms; 'X' stays, as it selects upper-case digits.
            char conversion = placeholder.conversion == 'U' ? 'u' : placeholder.conversion == 'O' ? 'o' : placeholder.conversion;
            return printNumber(placeholder, "ll", conversion, asUnsigned(argument));
        }
        default: { // the floating-point conversions
            double value = 0;
            if (argument.kind == Kind::Floating)
                value = argument.floatingValue;
            else if (argument.kind == Kind::SignedInteger || argument.kind == Kind::Character)
                value = static_cast<double>(argument.signedValue);
            else if (argument.kind == Kind::UnsignedInteger)
                value = static_cast<double>(argument.unsignedValue);
            else
                wrongKind("a number");
            return printNumber(placeholder, "", placeholder.conversion, value);
        }
        }
    }

    std::string_view m_format;
    std::span<const Argument> m_arguments;
    // One flag per argument, at the same index as in m_arguments.
    std::vector<bool> m_used;
    Mode m_mode = Mode::Unknown;
    size_t m_next = 0;
    int m_placeholderCount = 0;
};

} // namespace

std::string formatArguments(std::string_view format, std::span<const Argument> arguments)
{
    return Formatter(format, arguments).run();
}

} // namespace fnd::format_detail
