/*
 * Drives a simulated Cast receiver through the sender-side SDK interface and checks what
 * listeners, channels, the call record and the log get to see. The fixture opens a session before
 * each test, and a Recorder turns callbacks into plain lists that tests compare, so a missing,
 * extra or reordered event shows up. Playback advances only when a test runs its manual loop,
 * which makes hours of play instant and positions exact. Context, call recorder and logger are
 * reached through shared accessors, so state can outlive a test: SetUp clears the recorded calls,
 * and TearDown ends the session and restores the device name.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <gtest/gtest.h>

namespace {

using sdk::CastMediaPlayerState;
using sdk::SimulatedCastReceiver;

// One object takes all three listener roles. Events go into separate lists by kind, so order is
// kept within a list but not between lists: an ad message cannot be placed before or after a state
// change.
struct Recorder final : sdk::CastRemoteMediaClientListener, sdk::CastGenericChannelDelegate, sdk::CastSessionManagerListener {
    void didUpdateMediaStatus(sdk::CastRemoteMediaClient&, const sdk::CastMediaStatus* status) override
    {
        // A null status is stored as Unknown, so an update without a status still leaves an entry
        // in the expected sequence.
        states.push_back(status ? status->playerState : CastMediaPlayerState::Unknown);
        // Counts updates that carry the Finished reason, not distinct media. A repeated final
        // update would raise the count to 2, which is how a test can tell that the end is reported
        // once.
        if (status && status->idleReason == sdk::CastMediaPlayerIdleReason::Finished)
            ++finished;
    }
    void castChannelDidReceiveTextMessage(sdk::CastGenericChannel&, const std::string& message) override
    {
        // Parsing throws on text that is not JSON, and a missing "type" throws too, so this
        // delegate suits only channels that carry typed JSON objects. The captions channel further
        // down sends bare words and gets no delegate.
        auto json = nlohmann::json::parse(message);
        // The message with its fields, in one short line: "slot_started 0.0 2", "ad_started 1".
        std::string line = json.at("type");
        // The order of this array, not the order in the message, fixes the order in the line.
        // Values are written as JSON, so a floating-point position keeps its decimal: playing_ads
        // true, position 0.0 and count 2 give "ad_status true 0.0 2".
        for (const char* field : { "playing_ads", "slot_time_position", "slot_ad_count", "ad_index" }) {
            if (json.contains(field))
                line += " " + json.at(field).dump();
        }
        messages.push_back(line);
    }
    void didStartMediaSession(sdk::CastRemoteMediaClient&, int64_t mediaSessionID) override { mediaSessions.push_back(mediaSessionID); }
    void didUpdateMediaMetadata(sdk::CastRemoteMediaClient&, const sdk::CastMediaMetadata* metadata) override
    {
        // Null metadata gives "(none)" while metadata without a title gives an empty string, so
        // the two cases stay distinguishable.
        metadataTitles.push_back(metadata ? metadata->stringForKey(sdk::CastMediaMetadata::kTitle).value_or("") : "(none)");
    }
    void castChannelDidConnect(sdk::CastGenericChannel&) override { ++connected; }
    void castChannelDidDisconnect(sdk::CastGenericChannel&) override { ++disconnected; }
    void willStartSession(sdk::CastSession&) override { sessionEvents.push_back("will start"); }
    void didStartSession(sdk::CastSession& session) override { sessionEvents.push_back("started " + session.deviceFriendlyName()); }
    void didResumeSession(sdk::CastSession&) override { sessionEvents.push_back("resumed"); }
    // The error is appended without a space: an ordinary end with no error reads "ended", and a
    // lost network reads "endedNetwork lost".
    void didEndSession(sdk::CastSession&, const std::string& error) override { sessionEvents.push_back("ended" + error); }
    void didFailToStartSession(sdk::CastSession&, const std::string& error) override { sessionEvents.push_back("failed " + error); }

    std::vector<CastMediaPlayerState> states;
    std::vector<std::string> messages;
    std::vector<std::string> sessionEvents;
    std::vector<int64_t> mediaSessions;
    std::vector<std::string> metadataTitles;
    int finished = 0;
    int connected = 0;
    int disconnected = 0;
};

class CastReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The call record is shared between tests, so it is emptied before the session starts.
        // Lookups for the first "loadMedia" would otherwise find a call from an earlier test.
        sdk::SdkCallRecorder::shared().clear();
        // The listener goes in before the session starts, or "will start" and "started" would be
        // missing from sessionEvents.
        context().sessionManager().addListener(recorder);
        context().startSession();
        // The client belongs to the session opened here. It is not fetched again when a test ends
        // this session and starts another.
        client = context().sessionManager().currentSession()->remoteMediaClient();
        client->addListener(recorder);
    }
    void TearDown() override
    {
        context().endSession();
        // A test may rename the receiver, and other tests expect the default name in their events
        // and log lines.
        context().receiver().setDeviceName(std::string(SimulatedCastReceiver::kDefaultDeviceName));
    }
    static sdk::CastContext& context() { return sdk::CastContext::shared(); }

    static sdk::CastMediaInformation media(double duration, nlohmann::json customData = nullptr,
        sdk::CastMediaStreamType type = sdk::CastMediaStreamType::Buffered)
    {
        sdk::CastMediaInformation information;
        // The query part is there for the recording test, which checks that it never reaches the
        // call record.
        information.contentID = "https://video.test/asset.m3u8?key=secret";
        information.contentType = "application/x-mpegURL";
        information.streamType = type;
        information.streamDuration = duration;
        information.customData = std::move(customData);
        return information;
    }
    // The ad channel, added and connected.
    std::shared_ptr<sdk::CastGenericChannel> adChannel()
    {
        auto channel = std::make_shared<sdk::CastGenericChannel>(std::string(SimulatedCastReceiver::kAdsNamespace));
        channel->setDelegate(recorder);
        context().sessionManager().currentSession()->addChannel(channel);
        // Running for zero seconds lets work that is already due happen without moving the clock,
        // so the channel is connected on return and playback positions are unaffected.
        loop.runFor(0.0);
        return channel;
    }
    double position() const { return client->approximateStreamPosition(); }
    // Reads through the status pointer without a check, so call it only once media has been
    // loaded.
    CastMediaPlayerState state() const { return client->mediaStatus()->playerState; }

    // Declared first and therefore destroyed last, after the recorder and the client.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<sdk::CastRemoteMediaClient> client;
};

TEST_F(CastReceiverTest, LoadsForASecondThenPlaysPausesAndSeeksOnTheLoopsClock)
{
    client->loadMedia(media(1800), true, 120);
    // The status already says Loading before the loop has run, although listeners hear of it only
    // on a later turn.
    EXPECT_EQ(state(), CastMediaPlayerState::Loading);
    loop.runFor(0.5);
    EXPECT_EQ(state(), CastMediaPlayerState::Loading);
    loop.runFor(0.5);
    EXPECT_EQ(state(), CastMediaPlayerState::Playing);
    EXPECT_DOUBLE_EQ(position(), 120);
    loop.runFor(30.0);
    EXPECT_DOUBLE_EQ(position(), 150);

    client->pause();
    loop.runFor(10.0);
    EXPECT_EQ(state(), CastMediaPlayerState::Paused);
    EXPECT_DOUBLE_EQ(position(), 150);
    client->seekToTimeInterval(400);
    EXPECT_DOUBLE_EQ(position(), 400);
    client->play();
    loop.runFor(5.0);
    EXPECT_DOUBLE_EQ(position(), 405);
    using enum CastMediaPlayerState;
    // Paused appears twice because the seek to 400 while paused sends its own status update
    // without changing the state.
    EXPECT_EQ(recorder->states, (std::vector<CastMediaPlayerState> { Loading, Playing, Paused, Paused, Playing }));

    // Without autoplay the media stands paused at its start position once loaded.
    client->loadMedia(media(1800), false, 60);
    // One second goes to loading and the other two pass while paused, so the position stays at 60.
    loop.runFor(3.0);
    EXPECT_EQ(state(), CastMediaPlayerState::Paused);
    EXPECT_DOUBLE_EQ(position(), 60);
    EXPECT_EQ(recorder->messages, std::vector<std::string> {}); // no ad custom data, no ads
}

TEST_F(CastReceiverTest, AnOnDemandLoadEndsOnceAtItsDurationAndLiveNeverEnds)
{
    client->loadMedia(media(100), true, 90);
    // One second of loading and 9.5 of play from 90 reach 99.5, just short of the end. The next
    // second would pass 100, and the position stops at the duration.
    loop.runFor(1.0 + 9.5);
    EXPECT_EQ(recorder->finished, 0);
    loop.runFor(1.0);
    EXPECT_EQ(state(), CastMediaPlayerState::Idle);
    EXPECT_EQ(client->mediaStatus()->idleReason, sdk::CastMediaPlayerIdleReason::Finished);
    EXPECT_DOUBLE_EQ(position(), 100);
    loop.runFor(60.0);
    EXPECT_EQ(recorder->finished, 1);

    const auto channel = adChannel();
    // The custom data is of the kind that brings ad breaks to on-demand media, so the empty
    // message list shows that a live stream gets none. The duration is 0 and does not end
    // playback.
    client->loadMedia(media(0, { { "cid", "ad-id" } }, sdk::CastMediaStreamType::Live));
    loop.runFor(7200.0);
    EXPECT_EQ(state(), CastMediaPlayerState::Playing);
    EXPECT_EQ(client->mediaStatus()->mediaInformation->streamType, sdk::CastMediaStreamType::Live);
    // Of the 7200 seconds, the first is spent loading.
    EXPECT_DOUBLE_EQ(position(), 7199);
    EXPECT_EQ(recorder->messages, std::vector<std::string> {});
}

TEST_F(CastReceiverTest, PlaysItsAdBreaksWithTheContentStandingStillAndTellsTheSender)
{
    const auto channel = adChannel();
    EXPECT_EQ(recorder->connected, 1);
    client->loadMedia(media(1800, { { "cid", "ad-id" }, { "site_section", "s" } }), true, 0);
    // The opening break starts as soon as loading completes, before any content plays.
    loop.runFor(1.0);
    EXPECT_EQ(recorder->messages, (std::vector<std::string> { "slot_started 0.0 2", "ad_started 1" }));
    channel->sendTextMessage(R"({"get_info":"ad_status"})");
    loop.runFor(0.0);
    EXPECT_EQ(recorder->messages.back(), "ad_status true 0.0 2");
    // Two ads of 10 seconds each fill exactly these 20 seconds, so the slot has ended and the
    // content is still at 0.
    loop.runFor(20.0);
    EXPECT_EQ(recorder->messages, (std::vector<std::string> { "slot_started 0.0 2", "ad_started 1", "ad_status true 0.0 2",
                                      "ad_ended 1", "ad_started 2", "ad_ended 2", "slot_ended" }));
    EXPECT_DOUBLE_EQ(position(), 0);
    loop.runFor(30.0);
    EXPECT_DOUBLE_EQ(position(), 30);
    channel->sendTextMessage(R"({"get_info":"ad_status"})");
    loop.runFor(0.0);
    EXPECT_EQ(recorder->messages.back(), "ad_status false");

    // The content reaches 600: a one-ad break, the position standing still for its 10 s.
    recorder->messages.clear();
    // The content stood at 30, so 570 more seconds bring it exactly to the break at 600.
    loop.runFor(570.0);
    EXPECT_EQ(recorder->messages, (std::vector<std::string> { "slot_started 600.0 1", "ad_started 1" }));
    loop.runFor(9.0);
    EXPECT_DOUBLE_EQ(position(), 600);
    client->seekToTimeInterval(900); // the receiver finishes its break first
    loop.runFor(1.0);
    EXPECT_EQ(recorder->messages.back(), "slot_ended");
    loop.runFor(5.0);
    // The content goes on from 600 and not from 900: a seek made during a break does not move it.
    EXPECT_DOUBLE_EQ(position(), 605);

    // Messages from the receiver application reach the channel of their namespace only.
    context().receiver().injectMessage(SimulatedCastReceiver::kAdsNamespace, R"({"type":"slot_ended"})");
    context().receiver().injectMessage("urn:x-cast:other", R"({"type":"ad_started","ad_index":4})");
    // No loop run is needed here, as an injected message is delivered at once. The message for the
    // other namespace would have shown up as "ad_started 4".
    EXPECT_EQ(recorder->messages.back(), "slot_ended");
    EXPECT_EQ(recorder->messages.size(), 5u); // slot_started, ad_started, ad_ended, slot_ended, the injected one
}

TEST_F(CastReceiverTest, SessionsStartFailResumeAndEndAndEveryCallIsRecordedWithoutTheSessionKey)
{
    const auto channel = adChannel();
    client->loadMedia(media(1800, { { "cid", "ad-id" } }), true, 0);
    // The session ends before the loop has run, while the load is still pending. The 60 seconds
    // that follow show that neither the load nor its ads survive the session.
    context().endSession();
    EXPECT_EQ(recorder->disconnected, 1);
    EXPECT_FALSE(channel->isConnected());
    EXPECT_FALSE(channel->sendTextMessage("{}"));
    loop.runFor(60.0);
    EXPECT_EQ(recorder->messages, std::vector<std::string> {}); // an ended session plays nothing

    context().receiver().setDeviceName("Bedroom TV");
    context().receiver().failToConnect("Receiver not reachable");
    EXPECT_FALSE(context().hasCurrentSession());
    context().receiver().resume();
    context().receiver().disconnect("Network lost");
    context().startSession();
    // A failed attempt still announces "will start", but a resumed session reports only "resumed".
    // The first "ended" comes from the sender's own call and has no error text.
    EXPECT_EQ(recorder->sessionEvents, (std::vector<std::string> { "will start", "started Living Room TV", "ended",
                                           "will start", "failed Receiver not reachable", "resumed",
                                           "endedNetwork lost", "will start", "started Bedroom TV" }));

    // The calls are kept in a named variable because the iterator found below points into them.
    const auto calls = sdk::SdkCallRecorder::shared().callsTo("cast");
    const auto load = std::ranges::find_if(calls, [](const auto& call) { return call.call == "loadMedia"; });
    ASSERT_NE(load, calls.end());
    EXPECT_EQ(load->arguments.at("contentID"), "https://video.test/asset.m3u8?REDACTED");
    // Only the keys of the custom data are recorded. The two searches below check that neither the
    // URL's query value nor the custom data's value appears anywhere in the arguments.
    EXPECT_EQ(load->arguments.at("customDataKeys"), nlohmann::json::array({ "cid" }));
    EXPECT_EQ(load->arguments.dump().find("secret"), std::string::npos);
    EXPECT_EQ(load->arguments.dump().find("ad-id"), std::string::npos);
}

// What the sender's captions use: the media's tracks with their types (recorded with the load),
// active track ids, a channel's sends and a send failure a test causes, and the service's log.
TEST_F(CastReceiverTest, TracksChannelSendsAndTheLogAreThereForTheSender)
{
    auto information = media(600);
    information.mediaTracks = std::vector<sdk::CastMediaTrack> { { 1, sdk::CastMediaTrackType::Text, "en", "English" },
        { 2, sdk::CastMediaTrackType::Audio, "en", "Stereo" } };
    client->loadMedia(information, true, 0);
    client->setActiveTrackIDs({ 1 });
    EXPECT_EQ(client->mediaStatus()->activeTrackIDs, (std::vector<int64_t> { 1 }));
    // This is an index and not a track id: position 1 holds the track with id 2.
    EXPECT_EQ(client->mediaStatus()->mediaInformation->mediaTracks->at(1).type, sdk::CastMediaTrackType::Audio);
    const auto calls = sdk::SdkCallRecorder::shared().callsTo("cast");
    const auto load = std::ranges::find_if(calls, [](const auto& call) { return call.call == "loadMedia"; });
    ASSERT_NE(load, calls.end());
    // Exact equality also shows that a track's language and name are left out of the record.
    EXPECT_EQ(load->arguments.at("mediaTracks"), nlohmann::json::parse(R"([{"id":1,"type":"text"},{"id":2,"type":"audio"}])"));

    const std::string captions = "urn:x-cast:quillmere-captions";
    auto channel = std::make_shared<sdk::CastGenericChannel>(captions);
    std::string error;
    EXPECT_FALSE(channel->sendTextMessage("{}", &error)); // not added yet
    EXPECT_EQ(error, "The channel is not connected");
    context().sessionManager().currentSession()->addChannel(channel);
    loop.runFor(0.0);
    EXPECT_TRUE(channel->sendTextMessage("on"));
    context().receiver().setSendFailure(captions, "Broken pipe");
    EXPECT_FALSE(channel->sendTextMessage("off", &error));
    EXPECT_EQ(error, "Broken pipe");
    // The failure stays set for this namespace until it is cleared, and then the same message goes
    // through.
    context().receiver().setSendFailure(captions, std::nullopt);
    EXPECT_TRUE(channel->sendTextMessage("off"));
    std::vector<nlohmann::json> sent;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo("cast")) {
        if (call.call == "sendTextMessage" && call.arguments.at("namespace") == captions)
            sent.push_back(call.arguments);
    }
    // Failed sends are recorded as well: the one before the channel was added, "on", the broken
    // "off" and the repeated "off". A successful entry has just namespace and message, while a
    // failed one adds the error.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], nlohmann::json({ { "namespace", captions }, { "message", "on" } }));
    EXPECT_EQ(sent[2].at("error"), "Broken pipe");

    struct Log final : sdk::CastLoggerDelegate {
        void logMessage(const std::string& message, const std::string& function) override { lines.push_back(function + ": " + message); }
        std::vector<std::string> lines;
    };
    const auto log = std::make_shared<Log>();
    // Set only now, so the lines from the session start in SetUp are not in the log and the
    // expected list begins with the end of the session.
    sdk::CastLogger::sharedInstance().setDelegate(log);
    context().endSession();
    context().receiver().failToConnect("Receiver not reachable");
    EXPECT_EQ(log->lines, (std::vector<std::string> { "SessionManager::endSession: Session ended",
                              "SessionManager::startSession: Connecting to Living Room TV",
                              "SessionManager::startSession: Session failed to start: Receiver not reachable" }));
}

// The receiver answers a load on a later turn: a listener added right after it hears the new media
// session, its metadata and its loading state, and a second load before then is the only one told.
TEST_F(CastReceiverTest, AListenerAddedRightAfterALoadHearsItsMediaSessionMetadataAndState)
{
    auto information = media(600);
    information.metadata = std::make_shared<sdk::CastMediaMetadata>();
    information.metadata->setString(sdk::CastMediaMetadata::kTitle, "Pilot");
    auto late = std::make_shared<Recorder>();
    // This first load has no metadata. Had it been reported too, the lists would hold a second
    // media session and a "(none)" title.
    client->loadMedia(media(600), true, 0);
    client->loadMedia(information, true, 0);
    client->addListener(late);
    EXPECT_TRUE(late->states.empty());
    loop.runFor(0.0);
    ASSERT_EQ(late->mediaSessions.size(), 1u);
    EXPECT_EQ(late->mediaSessions[0], client->mediaStatus()->mediaSessionID);
    EXPECT_EQ(late->metadataTitles, std::vector<std::string> { "Pilot" });
    EXPECT_EQ(late->states, std::vector<CastMediaPlayerState> { CastMediaPlayerState::Loading });
    // This recorder was listening before both loads and still heard of one media session, so the
    // replaced load was dropped for everyone and not just for the late listener.
    EXPECT_EQ(recorder->mediaSessions.size(), 1u);
    loop.runFor(1.0);
    EXPECT_EQ(late->states, (std::vector<CastMediaPlayerState> { CastMediaPlayerState::Loading, CastMediaPlayerState::Playing }));
}

} // namespace
