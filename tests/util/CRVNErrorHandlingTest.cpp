/*
 * Pins the texts that the shared error catalogue answers for a numeric kind. One test walks a
 * table of kinds and asks for each three times: alone, with a parameter and an override message,
 * and with both empty. The other test covers the custom kind, whose answer is the override message
 * the caller passes. Answers are compared as optionals, so a missing text and an empty text count
 * as different results.
 */
#include "util/CRVNErrorHandling.h"

#include <gtest/gtest.h>

namespace {

// A named empty optional for the table: kind 0 answers "", a present but empty text, while 10 and
// 17 answer no value. Writing "" in those rows would make the comparison fail.
const std::optional<std::string> kNothing;

TEST(CRVNErrorHandlingTest, EveryKindAnswersItsTextWhateverTheParameter)
{
    struct Case {
        // Held as a plain 64-bit integer so that the table can carry numbers outside the
        // catalogue, down to INT64_MIN; the cast to the enum happens in the loop.
        int64_t kind;
        std::optional<std::string> expected;
    };
    // The rows run from 0 to 18 without a 7, and the texts are compared whole. The codes inside
    // them do not follow the kinds: kind 6 shows 300-6, but kind 8 shows 300-3, and both 9 and 11
    // show 300-4 with different wording.
    const Case cases[] = {
        { 0, "" },
        { 1, "Please check your connection and try again from the previous screen." },
        { 2, "You appear to be outside the United States or its territories. Due to international rights agreements, we only "
             "offer this video to viewers located within the United States and its territories." },
        { 3, "Unable to retrieve required files for playback. Please try again in a few minutes. Error code: 300-0" },
        { 4, "Unable to retrieve required files for playback. Please try again in a few minutes. Error code: 300-1" },
        { 5, "Unable to retrieve required files for playback. Please try again in a few minutes. Error code: 300-2" },
        { 6, "A connection error has occurred. Please try playing this video again. Error code: 300-6" },
        { 8, "Unable to retrieve required files for playback. Please try again in a few minutes. Error code: 300-3" },
        { 9, "This episode may no longer be valid or has expired. Please try fully quitting the app and then try again. Error code: 300-4" },
        { 10, kNothing },
        { 11, "Unable to retrieve required files for playback. Please try again in a few minutes. Error code: 300-4" },
        { 12, "Unable to retrieve required files for playback. Please try again in a few minutes. Error code: 300-5" },
        { 13, "Unable to retrieve required files for playback. Please try again in a few minutes." },
        { 14, "Your device's clock appears to be incorrect. As a result, you may experience problems using this application." },
        { 15, "Unable to retrieve required files for playback. Please try again in a few minutes. Error code: 300-7" },
        { 16, "An error has occurred during playback. Please try again in a few minutes. Error code: 300-8" },
        { 17, kNothing },
        // Outside the catalogue.
        { 18, kNothing },
        { -1, kNothing },
        { INT64_MIN, kNothing },
        { INT64_MAX, kNothing },
    };
    const auto& catalogue = CRVNErrorHandling::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        auto kind = static_cast<CRVNErrorMessageType>(c.kind);
        EXPECT_EQ(catalogue.getErrorMessageForError(kind), c.expected);
        // Neither a parameter nor an override message changes a kind other than the custom one.
        EXPECT_EQ(catalogue.getErrorMessageForError(kind, "request-assetinfo-for-assetid", "Your provider refused this video."), c.expected);
        // Empty strings are present values, unlike left-out arguments, so this checks that an
        // empty override does not blank a catalogue text.
        EXPECT_EQ(catalogue.getErrorMessageForError(kind, "", ""), c.expected);
    }
}

TEST(CRVNErrorHandlingTest, TheCustomKindAnswersTheOverrideMessageAsItStands)
{
    const auto& catalogue = CRVNErrorHandling::shared();
    EXPECT_EQ(catalogue.getErrorMessageForError(CRVNErrorMessageTypeCustom), kNothing);
    // A parameter alone is not used as a substitute for the override: the answer is still no
    // value, not "errorKey".
    EXPECT_EQ(catalogue.getErrorMessageForError(CRVNErrorMessageTypeCustom, "errorKey"), kNothing);
    // Leading blanks and the final newline must survive, so trimming the override would break
    // this.
    EXPECT_EQ(catalogue.getErrorMessageForError(CRVNErrorMessageTypeCustom, "errorKey", "  Not entitled.\n"), "  Not entitled.\n");
    // An empty override is still an override: the answer is "", where leaving it out gives no
    // value.
    EXPECT_EQ(catalogue.getErrorMessageForError(CRVNErrorMessageTypeCustom, std::nullopt, ""), "");
}

} // namespace
