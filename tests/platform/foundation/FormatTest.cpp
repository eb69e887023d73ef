/*
 * Exercises a printf-like formatter that also knows the "%@" placeholder and checks argument types
 * at run time. Two tables compare finished strings, the first for the conversions with their
 * flags, widths and positions, the second for how values of different types are described. A third
 * collects the messages of the exceptions thrown when text and arguments disagree. The rows are
 * formatted while each table is built, so an unexpected throw there ends the test before any row
 * is compared.
 */
#include "platform/foundation/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Stands for an object with its own text: "%@" is expected to use description(), both for the
// value itself and through a shared pointer.
struct Described {
    std::string description() const { return "<Described 7>"; }
};

// Runs the formatter and answers the message of the logic_error it throws ("" when it does not).
template<typename... Args>
std::string formatError(std::string_view text, const Args&... args)
{
    // Only logic_error is caught, so an exception outside that family leaves the helper and fails
    // the test.
    try {
        (void)fnd::format(text, args...);
    } catch (const std::logic_error& error) {
        return error.what();
    }
    // Reached when nothing was thrown. The empty text contains none of the expected phrases, so a
    // call that wrongly succeeds fails its row.
    return {};
}

} // namespace

TEST(FormatTest, FillsEveryPlaceholderKindTheApplicationUses)
{
    struct Case {
        std::string actual;
        std::string_view expected;
    };
    const std::string version = "3.1";
    // Some results need care. "%.f" turns 2.5 into "2" and "%.*f" turns 2.25 into "2.2", because
    // exact ties go to the even digit, while 0.05 gives "0.1" because the stored double lies
    // slightly above it. A "*" takes its number from the arguments ahead of the value: 4 then 7
    // gives "   7". Numbered placeholders may use one argument twice.
    const Case cases[] = {
        { fnd::format("/vp2/ws/s/contents/2016/channels/json/%@/%@/json", "002", std::string("002_2")),
            "/vp2/ws/s/contents/2016/channels/json/002/002_2/json" },
        { fnd::format("%@-build%@", version, std::string_view("42")), "3.1-build42" },
        { fnd::format("%01d:%02d:%02d", 1, 0, 5), "1:00:05" },
        { fnd::format("%02d:%02d", 0, 59), "00:59" },
        { fnd::format("Expires in %ld days", 5L), "Expires in 5 days" },
        { fnd::format("%lld|%lu|%u|%i", -9000000000LL, 18446744073709551615UL, 7u, -3), "-9000000000|18446744073709551615|7|-3" },
        { fnd::format("%f|%.f|%.2f|%.1f", 1.5, 2.5, 3.14159, 0.05), "1.500000|2|3.14|0.1" },
        { fnd::format("%05d|%-5d|%+d|%5s|%-4@|", 42, 42, 42, "ab", "x"), "00042|42   |+42|   ab|x   |" },
        { fnd::format("%x|%X|%#x|%o", 255, 255u, 255, 8), "ff|FF|0xff|10" },
        { fnd::format("%x|%u", -1, std::int8_t(-1)), "ffffffff|255" }, // two's complement in the argument's own width
        { fnd::format("%dpx", 640), "640px" },
        { fnd::format("100%% of %s", "it"), "100% of it" },
        { fnd::format("%2$@ %1$@ %2$@", "a", "b"), "b a b" },
        { fnd::format("%*d|%.*f", 4, 7, 1, 2.25), "   7|2.2" },
        { fnd::format("%c%C", 'A', char32_t(0x20AC)), "A\xE2\x82\xAC" },
        { fnd::format("%.2@|%5@|", "\xC3\xA9t\xC3\xA9", "\xC3\xA9"), "\xC3\xA9t|    \xC3\xA9|" }, // widths count characters
        { fnd::format("no placeholders"), "no placeholders" },
        { fnd::format("%f", 3), "3.000000" }, // an integer is a fine number
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The rows have no names, so the index identifies a failing one.
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST(FormatTest, DescribesValuesForObjectPlaceholdersAsFoundationDoes)
{
    struct Case {
        std::string actual;
        std::string_view expected;
    };
    const char* nullText = nullptr;
    std::shared_ptr<Described> nobody;
    // Absent values come in two forms: a null pointer or empty optional gives "(null)", a JSON
    // null gives "<null>". JSON text loses its quotes when it is the argument itself but keeps
    // them inside an array. Booleans print as 1 and 0, and 3.0 prints as "3".
    const Case cases[] = {
        { fnd::format("%@ %@ %@", 42, -7LL, 42u), "42 -7 42" },
        { fnd::format("%@ %@ %@ %@", 0.1, 3.0, 1e20, 2.5f), "0.1 3 1e+20 2.5" },
        { fnd::format("%@ %@", true, false), "1 0" },
        { fnd::format("%@|%@|%@|%@", nlohmann::json("text"), nlohmann::json(12), nlohmann::json(1.25), nlohmann::json(true)),
            "text|12|1.25|1" },
        { fnd::format("%@|%@|%@", nlohmann::json(nullptr), nlohmann::json::array({ 1, "a" }), nlohmann::json { { "k", 1 } }),
            "<null>|[1,\"a\"]|{\"k\":1}" },
        { fnd::format("%@ %@", Described {}, std::make_shared<Described>()), "<Described 7> <Described 7>" },
        { fnd::format("%@ %@ %@", std::optional<std::string>(), std::optional<int>(5), nobody), "(null) 5 (null)" },
        { fnd::format("%@ %s", nullText, nullText), "(null) (null)" },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].actual, cases[i].expected);
    }
}

TEST(FormatTest, ThrowsALogicErrorWhenPlaceholdersAndArgumentsDoNotMatch)
{
    struct Case {
        std::string message;
        std::string_view mentions;
    };
    // Matching is strict in both directions: a placeholder without an argument and an argument
    // without a placeholder are both errors. "%d" takes neither 1.5 nor an optional, though "%f"
    // takes an integer and "%@" takes an optional. The argument for a "*" width is checked for its
    // type as well.
    const Case cases[] = {
        { formatError("%@ and %@", "one"), "has no argument" },
        { formatError("%d", "12"), "needs an integer but got a string" },
        { formatError("%d", 1.5), "needs an integer but got a floating-point number" },
        { formatError("%ld days", std::optional<int>(3)), "needs an integer" },
        { formatError("%s", 12), "needs a string but got an integer" },
        { formatError("%f", "1.5"), "needs a number but got a string" },
        { formatError("%@", "a", "b"), "argument 2 (a string) is not used" },
        { formatError("plain", 1), "argument 1 (an integer) is not used" },
        { formatError("%1$@ %@", "a"), "mixes positional and sequential" },
        { formatError("%3$@", "a"), "has no argument" },
        { formatError("%k", 1), "unknown or unsupported conversion" },
        { formatError("%n", 1), "unknown or unsupported conversion" },
        { formatError("50%", 1), "ends the text without a conversion" },
        { formatError("%*d", "4", 1), "needs an integer for its \"*\" width" },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Only a telling part of each message is compared, so the wording around it may change
        // without touching the table.
        EXPECT_NE(cases[i].message.find(cases[i].mentions), std::string::npos) << cases[i].message;
    }
    // The message names the placeholder and the text, so the faulty call is easy to find.
    EXPECT_EQ(formatError("Expires in %ld days"), "fnd::format: placeholder \"%ld\" (number 1) in \"Expires in %ld days\" has no argument (0 given)");
}
