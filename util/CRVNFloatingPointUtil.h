// Decimal rounding of floating-point numbers, so that values such as scroll offsets compare as the
// decimals they print as: 0.1234567 rounded down at six decimals is 0.123456, and 0.1 + 0.2 is 0.3.
// The shared instance holds the rounding behaviours; it has no other state. Safe on any thread.
#pragma once

#include <optional>

// How a decimal number is rounded at a number of decimal places, as decimal arithmetic describes
// it: the direction, the scale, and on which conditions an error is raised.
struct CRVNDecimalRoundingBehavior {
    enum class Mode {
        Plain = 0, // half away from zero
        Down = 1, // toward negative infinity
        Up = 2, // toward positive infinity
        Bankers = 3, // half to even
    };
    Mode roundingMode = Mode::Plain;
    int scale = 0; // decimal places kept
    bool raiseOnExactness = false;
    bool raiseOnOverflow = false;
    bool raiseOnUnderflow = false;
    bool raiseOnDivideByZero = true;
};

class CRVNFloatingPointUtil {
public:
    static CRVNFloatingPointUtil& sharedUtility();

    CRVNFloatingPointUtil(const CRVNFloatingPointUtil&) = delete;
    CRVNFloatingPointUtil& operator=(const CRVNFloatingPointUtil&) = delete;

    // Round down at six decimals, raising only on division by zero.
    const CRVNDecimalRoundingBehavior& sixDigitRoundDown() const { return m_sixDigitRoundDown; }
    // Declared for rounding up to whole numbers; never set.
    const std::optional<CRVNDecimalRoundingBehavior>& roundUpToClosesInteger() const { return m_roundUpToClosesInteger; }

    // The number's shortest decimal text, rounded down at the sixth decimal place and read back as
    // a double. Infinities and NaN come back unchanged.
    double normalizeByRoundingDownFloatingPoint(double value) const;

    // The number's shortest decimal text rounded by a behaviour, read back as a double.
    static double roundingDecimal(double value, const CRVNDecimalRoundingBehavior& behavior);

private:
    CRVNFloatingPointUtil(); // initPrivate: only sharedUtility() makes one

    CRVNDecimalRoundingBehavior m_sixDigitRoundDown;
    std::optional<CRVNDecimalRoundingBehavior> m_roundUpToClosesInteger;
};
