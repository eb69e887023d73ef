/*
 * Rounds doubles as decimals by working on their printed digits instead of multiplying by a power
 * of ten, which would bring in binary error of its own. roundingDecimal prints the shortest text,
 * splits its digits at the scale, lets the mode decide whether the kept part grows by one, and
 * parses the result back. The shared instance supplies the six-decimal behaviour to
 * normalizeByRoundingDownFloatingPoint.
 */
#include "util/CRVNFloatingPointUtil.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Adds one to a string of decimal digits.
void incrementDigits(std::string& digits)
{
    // Carries from the last digit leftward: "1299" becomes "1300".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    // Reached when every digit was 9: "999" is now "000" and becomes "1000". The extra digit is
    // harmless, as the caller's exponent counts from the last digit.
    digits.insert(digits.begin(), '1');
}

} // namespace

CRVNFloatingPointUtil& CRVNFloatingPointUtil::sharedUtility()
{
    static CRVNFloatingPointUtil utility;
    return utility;
}

CRVNFloatingPointUtil::CRVNFloatingPointUtil()
{
    m_sixDigitRoundDown.roundingMode = CRVNDecimalRoundingBehavior::Mode::Down;
    m_sixDigitRoundDown.scale = 6;
    m_sixDigitRoundDown.raiseOnExactness = false;
    m_sixDigitRoundDown.raiseOnOverflow = false;
    m_sixDigitRoundDown.raiseOnUnderflow = false;
    m_sixDigitRoundDown.raiseOnDivideByZero = true;
}

double CRVNFloatingPointUtil::normalizeByRoundingDownFloatingPoint(double value) const
{
    return roundingDecimal(value, m_sixDigitRoundDown);
}

double CRVNFloatingPointUtil::roundingDecimal(double value, const CRVNDecimalRoundingBehavior& behavior)
{
    // Zero returns here too, which keeps its sign.
    if (!std::isfinite(value) || value == 0)
        return value;

    // The shortest text that reads back as the value, in scientific form: "d.ddddde-XX".
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (error != std::errc())
        return value;
    std::string_view text(buffer, end - buffer);
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const auto exponentMark = text.find('e');
    // The copy gives atoi its terminating null; atoi accepts the exponent's leading sign.
    const int exponent = std::atoi(std::string(text.substr(exponentMark + 1)).c_str());
    std::string digits;
    for (char c : text.substr(0, exponentMark)) {
        if (c != '.')
            digits += c;
    }

    // Digit i stands for 10^(exponent - i); those down to 10^-scale are kept.
    const long keep = static_cast<long>(exponent) + behavior.scale + 1;
    // 0.5 at scale 6 has one digit and keep is 6, so the double returns untouched.
    if (keep >= static_cast<long>(digits.size()))
        return value; // nothing beyond the scale
    // For 0.1234567 at scale 6 the exponent is -1 and keep is 6: "123456" stays and "7" is
    // dropped.
    std::string kept = keep > 0 ? digits.substr(0, keep) : std::string("0");
    // With a negative keep, zeros fill the places between the scale and the first digit: 1.234e-08
    // at scale 6 has keep -1 and drops "01234", so the 1 isn't taken for the first dropped place.
    std::string dropped = keep > 0 ? digits.substr(keep) : std::string(-keep, '0') + digits;

    // Whether the magnitude goes up by one unit of the last kept place.
    bool awayFromZero = false;
    const bool droppedAnything = dropped.find_first_not_of('0') != std::string::npos;
    const int firstDropped = dropped.front() - '0';
    const bool moreAfterFirst = dropped.find_first_not_of('0', 1) != std::string::npos;
    switch (behavior.roundingMode) {
    case CRVNDecimalRoundingBehavior::Mode::Down:
        // The digits hold only the magnitude, so moving toward negative infinity enlarges negative
        // numbers: -0.1234567 becomes -0.123457.
        awayFromZero = negative && droppedAnything;
        break;
    case CRVNDecimalRoundingBehavior::Mode::Up:
        awayFromZero = !negative && droppedAnything;
        break;
    case CRVNDecimalRoundingBehavior::Mode::Plain:
        awayFromZero = firstDropped >= 5;
        break;
    case CRVNDecimalRoundingBehavior::Mode::Bankers:
        // An exact half goes to the even neighbour: at scale 0, 2.5 gives 2 and 3.5 gives 4, while
        // 2.51 gives 3.
        awayFromZero = firstDropped > 5 || (firstDropped == 5 && (moreAfterFirst || (kept.back() - '0') % 2 == 1));
        break;
    }
    if (awayFromZero)
        incrementDigits(kept);

    // The kept digits form a whole number scaled by the exponent, as in "123456e-6". Without a
    // decimal point, the locale's separator can't affect strtod.
    std::string rounded = (negative ? "-" : "") + kept + "e" + std::to_string(-behavior.scale);
    return std::strtod(rounded.c_str(), nullptr);
}
