/*
 * Reads numbers and truth values from the start of a text, and compares words without regard to
 * ASCII case. The integer readers share one saturating template. The floating-point readers first
 * cut out the part that is a decimal number and pass only that to the C library, under a fixed "C"
 * locale. All work on views and change nothing of the caller's.
 */
#include "platform/foundation/TextValues.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace fnd {

namespace {

// Spelled out rather than taken from <cctype>, so the answer does not depend on the locale and
// bytes above 127 are no problem.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view skipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

// The leading integer of the text, saturated at the limits of T.
template<typename T>
T leadingInteger(std::string_view text)
{
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Accumulated as a negative number, whose range includes the smallest value of T.
    T value = 0;
    for (char c : text) {
        if (!isDigit(c))
            break;
        T digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. For int at -214748364, a
        // digit 8 passes and gives exactly -2147483648, while a 9 compares against -214748363 and
        // saturates.
        if (value < (std::numeric_limits<T>::min() + digit) / 10)
            return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The smallest value has no positive counterpart, so negating it would overflow: "2147483648"
    // as int reads as 2147483647.
    if (value == std::numeric_limits<T>::min())
        return std::numeric_limits<T>::max();
    return -value;
}

// The leading decimal number's text (sign included), "" when the text starts with none.
std::string leadingNumberText(std::string_view text)
{
    text = skipBlanks(text);
    size_t i = 0;
    // Reads past the end give NUL, which matches none of the tests below, so no further bounds
    // checks are needed.
    auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
    if (at(i) == '+' || at(i) == '-')
        ++i;
    size_t digits = 0;
    while (isDigit(at(i))) {
        ++i;
        ++digits;
    }
    if (at(i) == '.') {
        ++i;
        while (isDigit(at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return {};
    if (at(i) == 'e' || at(i) == 'E') {
        // Looks ahead with a separate index and moves i only once an exponent digit is found:
        // "2em" yields "2", "1e+5x" yields "1e+5".
        size_t k = i + 1;
        if (at(k) == '+' || at(k) == '-')
            ++k;
        if (isDigit(at(k))) {
            while (isDigit(at(k)))
                ++k;
            i = k;
        }
    }
    return std::string(text.substr(0, i));
}

// The C library reads the digits, in the "C" locale so that "." is the decimal point whatever
// locale the process runs in.
locale_t cLocale()
{
    // Created once on first use and kept for the life of the process.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

long integerValue(std::string_view text) { return leadingInteger<long>(text); }
int intValue(std::string_view text) { return leadingInteger<int>(text); }
long long longLongValue(std::string_view text) { return leadingInteger<long long>(text); }

double doubleValue(std::string_view text)
{
    std::string number = leadingNumberText(text);
    if (number.empty())
        return 0;
    // The copy supplies the terminating NUL. Given the raw text, strtod_l would also accept
    // hexadecimal, "inf" and "nan".
    return strtod_l(number.c_str(), nullptr, cLocale());
}

float floatValue(std::string_view text)
{
    std::string number = leadingNumberText(text);
    if (number.empty())
        return 0;
    // Rounds straight to float; narrowing the result of doubleValue would round twice.
    return strtof_l(number.c_str(), nullptr, cLocale());
}

bool boolValue(std::string_view text)
{
    text = skipBlanks(text);
    // Only one sign is dropped, so "--1" is false, while "-05" loses its sign and zero and is true
    // by the 5.
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool holdsIgnoringCase(std::string_view text, size_t at, std::string_view word)
{
    auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The first test must come first: with `at` past the end, the subtraction would wrap round to
    // a huge size. An empty word is held at any position up to the end.
    if (at > text.size() || text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (lowered(text[at + i]) != lowered(word[i]))
            return false;
    }
    return true;
}

} // namespace fnd
