/*
 * Builds video, ad, error and sign-in telemetry events from a source, a numeric code and a JSON
 * input, and checks what they would put on the wire. A typical test takes the inner dictionary
 * from under the event's wrapper key, such as "video_event", passes it through withoutId and
 * compares it whole with baseKeys plus the expected fields. Because whole dictionaries are
 * compared, an extra key fails as surely as a missing one. The sign-in tests also depend on
 * CRVNAuth::sharedAuth(), process-wide state that they set before they build the events.
 */
#include "TelemetryTestSupport.h"

#include "platform/foundation/FieldBounds.h"
#include "tracking/QMTAdEvent.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTMVPDAuthEvent.h"
#include "tracking/QMTVideoEvent.h"

using QMTVideoEventTest = TelemetryEventTest;

TEST_F(QMTVideoEventTest, VideoEventCarriesTheInputUnderItsWireKeys)
{
    // The input differs from the expected output in two places: "access_level" goes in as the text
    // "1" and comes out as the number 1, and "unrelated" must vanish, which shows that the event
    // picks known keys instead of copying its input.
    QMTVideoEvent event(source, QMTVideoEventCodePlaybackProgress,
        { { "duration_watched", 30 }, { "video_id", "v-100" }, { "access_level", "1" }, { "bitrate", 2500.5 },
            { "video_position", 61.25 }, { "casting_type", "none" }, { "initiation_type", "deeplink" },
            { "external_source", "search" }, { "live", 0 }, { "unrelated", "dropped" } });
    auto expected = baseKeys("playback_progress");
    expected.update({
        { "duration_watched", 30 }, { "video_id", "v-100" }, { "access_level", 1 }, { "bitrate", 2500.5 },
        { "video_position", 61.25 }, { "casting_type", "none" }, { "initiation_type", "deeplink" },
        { "external_source", "search" }, { "live", 0 },
    });
    EXPECT_EQ(withoutId(event.toMutableDictionary().at("video_event")), expected);
}

TEST_F(QMTVideoEventTest, AccessLevelIsAlwaysSentAndReadFromTextOrNumber)
{
    struct Case { nlohmann::json input; int expected; };
    // Text is read by its leading digits, so "2 tiers" gives 2. Null, an array and a missing key
    // all fall back to 0, so the field goes out even when the input says nothing usable.
    const Case cases[] = {
        { { { "access_level", "1" } }, 1 },
        { { { "access_level", 1 } }, 1 }, // a locked video given as a number is still locked
        { { { "access_level", "0" } }, 0 },
        { { { "access_level", 0 } }, 0 },
        { { { "access_level", "2 tiers" } }, 2 },
        { { { "access_level", nullptr } }, 0 },
        { { { "access_level", nlohmann::json::array({ 1 }) } }, 0 },
        { nlohmann::json::object(), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.dump());
        auto inner = QMTVideoEvent(source, QMTVideoEventCodePlaybackStarted, c.input).toMutableDictionary().at("video_event");
        // Asserted first because at() throws on a missing key; this way the test stops with the
        // traced input instead of an exception.
        ASSERT_TRUE(inner.contains("access_level"));
        EXPECT_EQ(inner.at("access_level"), c.expected);
    }
}

TEST_F(QMTVideoEventTest, EveryCodeHasItsEventType)
{
    // The position in the list is the code: index 3 is "playback_started" and index 26
    // "end_card_displayed". An entry put in the middle would shift the expectation for each code
    // after it.
    const char* types[] = { "intiate", "player_loaded", "blocked", "playback_started", "playback_progress",
        "playback_progress_live", "playback_completed", "content_completed", "playback_pause", "playback_stop",
        "playback_resume", "playback_interrupt_start", "playback_interrupt_end", "stalling_started", "stalling_ended",
        "cc_on", "cc_off", "full_screen_on", "full_screen_off", "seek", "casting_started", "casting_ended",
        "cont_playback_timeout_prompt", "cont_playback_timed_out", "cont_playback_timeout_rejected",
        "cont_playback_timer_reset", "end_card_displayed" };
    // The bound must follow the length of the list above, since a larger one would read past the
    // end of the array.
    for (int64_t code = 0; code < 27; ++code)
        EXPECT_EQ(QMTVideoEvent::eventTypeForCode(code), types[code]) << code;
    // 27 is the first code past the list. It has no type, yet an event can still be built from it;
    // the key is then left out, not sent as null.
    EXPECT_EQ(QMTVideoEvent::eventTypeForCode(27), std::nullopt);
    EXPECT_FALSE(QMTVideoEvent(source, 27, {}).toMutableDictionary().at("video_event").contains("event_type"));
}

using QMTAdEventTest = TelemetryEventTest;

TEST_F(QMTAdEventTest, AdEventCodesDecideWhetherTheAssetAndBeaconAreSent)
{
    // Holds every optional field at once, including "asset" and "beacon_url", so the loop below
    // can tell which codes hold them back. Its "ad_approach" is deliberately a value that must not
    // get through.
    nlohmann::json input = {
        { "mvtg_ad_transaction_id", "tx-1" }, { "ad_type", "preroll" }, { "ad_count", 2 }, { "video_id", "v-1" },
        { "show_id", "s-1" }, { "video_position", 0 }, { "ad_pod", 1 }, { "ad_position", 1 }, { "bitrate", 800 },
        { "duration", 15 }, { "asset_size", 2048 }, { "group_type", "standard" }, { "creative_id", "c-9" },
        { "ad_format", "video" }, { "rendition_id", "r-3" }, { "asset", "https://ads.example.com/a.mp4" },
        { "ad_progress_position", 7.5 }, { "beacon_url", "https://ads.example.com/beacon" }, { "ad_approach", "server-side" },
    };
    struct Case { int64_t code; const char* type; bool asset; bool beacon; };
    // The asset goes with codes 2, 4, 5, 6 and 13, the beacon with 13 alone. Code 3,
    // "ad_progress", therefore drops both although the input has them.
    const Case cases[] = {
        { 0, "ad_pod_start", false, false }, { 1, "ad_pod_end", false, false }, { 2, "ad_start", true, false },
        { 3, "ad_progress", false, false }, { 4, "ad_end", true, false }, { 5, "ad_click", true, false },
        { 6, "ad_pause", true, false }, { 7, "ad_resume", false, false }, { 8, "ad_skip", false, false },
        { 9, "ad_stop", false, false }, { 10, "ad_blocked", false, false }, { 11, "stalling_started", false, false },
        { 12, "stalling_ended", false, false }, { 13, "ad_beacon", true, true }, { 14, "ad_impression", false, false },
        { 15, "ad_bitrate_update", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto expected = baseKeys(c.type);
        // Starts from the full input and then takes away what the code doesn't send. The
        // "ad_approach" line has to come after this update, which would otherwise put
        // "server-side" back.
        expected.update(input);
        expected["ad_approach"] = "client-side"; // never the caller's
        if (!c.asset)
            expected.erase("asset");
        if (!c.beacon)
            expected.erase("beacon_url");
        EXPECT_EQ(withoutId(QMTAdEvent(source, c.code, input).toMutableDictionary().at("ad_event")), expected);
    }
}

TEST_F(QMTAdEventTest, AnAdEventWithAnEmptyInputStillSaysClientSide)
{
    // With nothing to copy, the only field beyond the base keys is "ad_approach", so it can't be
    // derived from the input.
    auto expected = baseKeys("ad_start");
    expected["ad_approach"] = "client-side";
    EXPECT_EQ(withoutId(QMTAdEvent(source, QMTAdEventCodeAdStart, nlohmann::json::object()).toMutableDictionary().at("ad_event")), expected);
}

using QMTErrorEventTest = TelemetryEventTest;

TEST_F(QMTErrorEventTest, RequestPlaceholdersAreLeftOutAndRealTextsSent)
{
    // An empty "api_request" and the text "no response" both mean that there is nothing to report;
    // the expected dictionary below has neither key.
    nlohmann::json input = { { "error_code", "000-0600-500" }, { "message", "Internal Server Error" },
        { "stacktrace", "main > load" }, { "api_request", "" }, { "api_response", "no response" } };
    auto expected = baseKeys("api_error");
    expected.update({ { "error_code", "000-0600-500" }, { "message", "Internal Server Error" }, { "stacktrace", "main > load" } });
    EXPECT_EQ(withoutId(QMTErrorEvent(source, QMTErrorEventCodeApiError, input).toMutableDictionary().at("error_event")), expected);

    // The same input is changed in place, so the event below differs from the first one only in
    // its two request fields.
    input["api_request"] = "brand=002&type=gt";
    input["api_response"] = "No response"; // only the exact placeholder is dropped
    auto event = QMTErrorEvent(source, QMTErrorEventCodeApiError, input);
    EXPECT_EQ(event.api_request(), "brand=002&type=gt");
    EXPECT_EQ(event.api_response(), "No response");
}

// What one field carries is bounded: an id of megabytes goes no further than a kilobyte, a request
// body no further than half a megabyte (as much as a reply an error event reports); short ones whole.
TEST_F(QMTErrorEventTest, AFieldCarriesNoMoreThanItsBound)
{
    // 8 << 20 is 8,388,608 characters, far above both bounds, so the exact sizes checked below can
    // only come from cutting.
    const std::string huge(8 << 20, 'v');
    const auto video = QMTVideoEvent(source, QMTVideoEventCodePlaybackProgress, { { "video_id", huge } }).toMutableDictionary();
    EXPECT_EQ(video.at("video_event").at("video_id").get<std::string>().size(), fnd::kMaximumIdentifierLength);
    const auto error = QMTErrorEvent(source, QMTErrorEventCodeApiError, { { "api_request", "video_id=" + huge }, { "message", "m" } });
    const std::string request = error.api_request().get<std::string>();
    // The request is cut at its end: "video_id=" takes 9 characters, so the first 12 must still be
    // the name and three of the v's.
    EXPECT_EQ(request.size(), fnd::kMaximumReportedTextLength);
    EXPECT_EQ(request.substr(0, 12), "video_id=vvv");
    // The bound must hold for the event as sent, not just for the getter. The 4096 characters
    // leave room for the wrapper, the base keys and the short message.
    EXPECT_LT(error.toMutableDictionary().dump().size(), fnd::kMaximumReportedTextLength + 4096);
    EXPECT_EQ(QMTErrorEvent(source, QMTErrorEventCodeApiError, { { "api_request", "brand=002" } }).api_request(), "brand=002");
}

TEST_F(QMTErrorEventTest, EveryCodeHasItsEventType)
{
    // Indexed by code, as for the video events: 4 is "api_error", and 7 is the first code without
    // a type.
    const char* types[] = { "video_error", "ad_error", "game_error", "page_error", "api_error", "mvpd_error", "error" };
    for (int64_t code = 0; code < 7; ++code)
        EXPECT_EQ(QMTErrorEvent(source, code, {}).event_type(), types[code]) << code;
    EXPECT_EQ(QMTErrorEvent(source, 7, {}).event_type(), std::nullopt);
}

// Shares one input among the sign-in tests and lets each choose the provider that the events will
// name. The provider is stored in the shared CRVNAuth object, not in the fixture.
class QMTMVPDAuthEventTest : public TelemetryEventTest {
protected:
    // Puts a fresh distributor item into the shared auth object. Passing nullopt still selects an
    // item, but one without an id, which is a different case from having no provider at all.
    void selectProvider(std::optional<std::string> id)
    {
        auto item = std::make_shared<CRVNDistributorsDistributorItem>();
        item->set_id(std::move(id));
        CRVNAuth::sharedAuth().setCableProviderDistributor(item);
    }

    // Carries more than most codes send: "error_message" goes with each code, "video_id" only with
    // the authZ pair and "auth_code" only with the first two login codes.
    nlohmann::json input = { { "video_id", "v-5" }, { "error_message", "denied" }, { "auth_code", "A1" } };
};

TEST_F(QMTMVPDAuthEventTest, EachCodeCarriesItsOwnKeys)
{
    selectProvider("examplecable");
    struct Case { int64_t code; const char* type; bool authN; bool video; bool authCode; };
    // Codes 4 and 5 expect "regular" although this test never touches the sign-in flags, so it
    // needs both to be off when it starts.
    const Case cases[] = {
        { 0, "login_attempt", false, false, true }, { 1, "login_success", false, false, true },
        { 2, "login_failure", false, false, false }, { 3, "login_sso", false, false, false },
        { 4, "authN_success", true, false, false }, { 5, "authN_failure", true, false, false },
        { 6, "authZ_success", false, true, false }, { 7, "authZ_failure", false, true, false },
        { 8, "authN_expired", false, false, false }, { 9, "logout", false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto expected = baseKeys(c.type);
        expected["mvpd"] = "examplecable";
        expected["error_message"] = "denied";
        if (c.authN)
            expected["authN_type"] = "regular";
        if (c.video)
            expected["video_id"] = "v-5";
        if (c.authCode)
            expected["auth_code"] = "A1";
        EXPECT_EQ(withoutId(QMTMVPDAuthEvent(source, c.code, input).toMutableDictionary().at("mvpd_auth_event")), expected);
    }
}

TEST_F(QMTMVPDAuthEventTest, AuthNKindIsHowTheViewerIsSignedInWhenTheEventIsMade)
{
    auto& auth = CRVNAuth::sharedAuth();
    struct Case { bool hba; bool sso; const char* kind; };
    // HBA wins over SSO when both flags are set, and "regular" is what remains when neither is.
    const Case cases[] = { { true, true, "hba" }, { true, false, "hba" }, { false, true, "apple_sso" }, { false, false, "regular" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Both flags are set in each round because the shared object keeps the flip made at the
        // end of the round before.
        auth.setSignedInWithHBA(c.hba);
        auth.setSignedInWithSSO(c.sso);
        QMTMVPDAuthEvent success(source, QMTMVPDAuthEventCodeAuthNSuccess, input);
        QMTMVPDAuthEvent failure(source, QMTMVPDAuthEventCodeAuthNFailure, input);
        // The kind is fixed at creation.
        auth.setSignedInWithHBA(!c.hba);
        // Flipping HBA would change the kind in all four cases, for example from "regular" to
        // "hba" in the last, so an event that read the flags late would fail here.
        EXPECT_EQ(success.authN_type(), c.kind);
        EXPECT_EQ(failure.authN_type(), c.kind);
    }
}

TEST_F(QMTMVPDAuthEventTest, ExpiryWithoutInputCarriesOnlyTheBaseKeysAndTheProvider)
{
    // Must run before the first selectProvider call, as it covers the state with no provider
    // chosen. The constructor is used here without an input.
    QMTMVPDAuthEvent noProvider(source, QMTMVPDAuthEventCodeAuthNExpired);
    EXPECT_EQ(withoutId(noProvider.toMutableDictionary().at("mvpd_auth_event")), baseKeys("authN_expired"));

    selectProvider(std::nullopt); // a provider item without an id
    // A provider without an id leaves the key out entirely instead of sending null or an empty
    // text.
    EXPECT_FALSE(QMTMVPDAuthEvent(source, QMTMVPDAuthEventCodeAuthNExpired).fields().contains("mvpd"));

    selectProvider("examplecable");
    auto expected = baseKeys("authN_expired");
    expected["mvpd"] = "examplecable";
    EXPECT_EQ(withoutId(QMTMVPDAuthEvent(source, QMTMVPDAuthEventCodeAuthNExpired).toMutableDictionary().at("mvpd_auth_event")), expected);
}
