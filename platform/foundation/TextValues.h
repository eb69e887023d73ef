// Foundation's rules for reading a number or a truth value from the start of a text
// (NSString's integerValue, intValue, longLongValue, doubleValue, floatValue and boolValue), as the
// model reader applies them to strings found where numbers are expected. None of them fails: a text
// that does not start with a number reads as 0 (or false), and trailing characters are ignored.
//
// Leading white space (blank, tab, line feed, vertical tab, form feed, carriage return) is skipped.
// Only decimal text is read: no hexadecimal, no "inf" or "nan", and no grouping separators.
#pragma once

#include <cstddef>
#include <string_view>

namespace fnd {

// Whether `text` holds `word` from `at` on, ASCII letters compared in either case (false when `at`
// is past the text's end). Markup, field names and URLs are read with it.
bool holdsIgnoringCase(std::string_view text, size_t at, std::string_view word);

// An optional "+" or "-" and the leading decimal digits; 0 when there are none. Out of range values
// saturate at the type's limits ("99999999999999999999" reads as the largest value).
long integerValue(std::string_view text);
int intValue(std::string_view text);
long long longLongValue(std::string_view text);

// The leading decimal number: optional sign, digits with an optional "." and fraction (".5" and "5."
// are numbers), and an optional exponent ("e" or "E", optional sign, digits; an "e" without digits
// ends the number). 0 when there is none; +/-HUGE_VAL on overflow and 0 on underflow.
double doubleValue(std::string_view text);
float floatValue(std::string_view text);

// True when, after white space, an optional sign and any number of "0", the first character is
// "Y", "y", "T", "t" or a digit 1 to 9: "YES", "true", "1", "+0001", "-5" and "  t" are true; "NO",
// "0", "0.5", "", "x" and "-0" are false.
bool boolValue(std::string_view text);

} // namespace fnd
