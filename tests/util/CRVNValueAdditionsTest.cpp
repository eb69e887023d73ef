/*
 * Checks the helpers that put values into JSON dictionaries and the one that turns text into a
 * URL. The dictionary helpers differ in what they change: setObjectIfNotNil writes into the
 * dictionary it is given, while dictionaryWithAppendedKey returns a new one.
 */
#include "util/CRVNDictionaryAdditions.h"
#include "util/CRVNValidURL.h"

#include <gtest/gtest.h>

namespace {

TEST(CRVNDictionaryAdditionsTest, OnlyPresentValuesAreStored)
{
    nlohmann::json dictionary = { { "event_type", "app_launched" } };
    setObjectIfNotNil(dictionary, "session_id", std::nullopt);
    setObjectIfNotNil(dictionary, "event_type", std::nullopt); // an absent value leaves the key alone
    setObjectIfNotNil(dictionary, "launch_number", nlohmann::json(3));
    setObjectIfNotNil(dictionary, "network", std::optional<std::string>("wifi"));
    setObjectIfNotNil(dictionary, "note", nlohmann::json(nullptr)); // null is a value
    EXPECT_EQ(dictionary, (nlohmann::json { { "event_type", "app_launched" }, { "launch_number", 3 }, { "network", "wifi" }, { "note", nullptr } }));

    // A default-constructed json is null, not an empty object. An absent value must not turn it
    // into an object either.
    nlohmann::json empty;
    setObjectIfNotNil(empty, "a", std::nullopt);
    EXPECT_TRUE(empty.is_null());
}

TEST(CRVNDictionaryAdditionsTest, AppendingAKeyLeavesTheOriginalAlone)
{
    const nlohmann::json original = { { "a", 1 }, { "b", 2 } };
    EXPECT_EQ(dictionaryWithAppendedKey(original, "c", 3), (nlohmann::json { { "a", 1 }, { "b", 2 }, { "c", 3 } }));
    // A key that is already there gets the new value, even one of another type: 1 becomes "one".
    EXPECT_EQ(dictionaryWithAppendedKey(original, "a", "one"), (nlohmann::json { { "a", "one" }, { "b", 2 } }));
    EXPECT_EQ(original, (nlohmann::json { { "a", 1 }, { "b", 2 } }));
    // An original that is not an object counts as an empty dictionary, so the result holds just
    // the new key.
    EXPECT_EQ(dictionaryWithAppendedKey(nlohmann::json::array(), "a", 1), (nlohmann::json { { "a", 1 } }));
}

TEST(CRVNValidURLTest, AURLNeedsASchemeAndAHost)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The refused rows fail in different ways: no scheme, a scheme without a host, an empty host
    // after the slashes, a forbidden character, no text.
    const Case cases[] = {
        { "https://img.example.com/logos/provider.png", true },
        { "http://127.0.0.1:8080/a?b=c", true },
        { "HTTPS://EXAMPLE.COM", true },
        { "img.example.com/logo.png", false },
        { "/logos/provider.png", false },
        { "mailto:viewer@example.com", false },
        { "file:///tmp/logo.png", false },
        { "https://", false },
        { "https://img.example.com/a logo.png", false }, // a blank is no URL character
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = validURL(c.text);
        EXPECT_EQ(url.has_value(), c.valid);
        if (url) {
            // The text comes back exactly as given; the upper-case scheme and host are not
            // normalized.
            EXPECT_EQ(url->absoluteString(), c.text);
        }
    }
}

} // namespace
