// The local services' HLS streams read back by the AV engine's own readers: the live stream's
// segments with their ID3 tags, the sliding live window, on-demand and ad playlists, the byte-bounded
// cache, the featured items' preview clips, and the streams on the running services fetched with the
// application's HTTP client.
#include "tools/local_services/HlsStreams.h"
#include "tools/local_services/LocalServices.h"
#include "tools/local_services/PlaceholderImage.h"

#include "platform/av/Cea608Decoder.h"
#include "platform/av/FrameDecoder.h"
#include "platform/av/HlsPlaylist.h"
#include "platform/av/ID3Tag.h"
#include "platform/av/SegmentReader.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/HttpSession.h"
#include "platform/net/RawResponseDecoder.h"
#include "platform/sdk/VideoMeasurementClient.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qmlocal::HlsStreams;

// Loaded once, on first use, and shared by the tests. The host names given here are the ones
// expected in the URLs below.
const qmlocal::SampleCatalogue& catalogue()
{
    static const auto loaded = qmlocal::SampleCatalogue::load(qmlocal::SampleCatalogue::defaultDirectory(), { "http://images.test", "http://vp.test", "http://web.test" });
    EXPECT_TRUE(loaded.ok());
    return loaded.value();
}

// The bandwidth, in bits per second, of the middle of the three ordinary variants (800000, 2500000
// and 6000000).
constexpr int64_t kMiddle = 2500000;

// Follows one live segment from its container down to decoded pixels, so a failure shows which
// layer broke: tag, streams, packet times or picture.
TEST(HlsStreamsTest, LiveSegmentCarriesItsID3TagVideoAndSoundAndDecodes)
{
    HlsStreams streams(catalogue());
    auto made = streams.segment("QMLIVE01", kMiddle, 12);
    ASSERT_TRUE(made.ok()) << made.error().localizedDescription();
    ASSERT_TRUE(made.value());
    auto read = av::SegmentReader::read(*made.value());
    ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
    const av::SegmentReader& segment = read.value();

    // The ID3 tag, whole, at the segment's first time stamp.
    ASSERT_EQ(segment.metadata().size(), 1u);
    // Segments last six seconds, so number 12 starts at 12 x 6 = 72 seconds.
    EXPECT_DOUBLE_EQ(segment.metadata()[0].time, 72.0);
    EXPECT_DOUBLE_EQ(segment.startTime(), 72.0);
    auto tag = av::ID3Tag::parse(segment.metadata()[0].data);
    ASSERT_TRUE(tag.ok()) << tag.error().localizedDescription();
    ASSERT_TRUE(tag.value().frame("TXXX"));
    // The text joins the asset on air in this segment with the segment's number; the live window
    // test below expects the same asset for 12.
    EXPECT_EQ(tag.value().frame("TXXX")->value, "QZVT3002_12");
    ASSERT_TRUE(tag.value().frame("PRIV"));
    EXPECT_EQ(tag.value().frame("PRIV")->info, sdk::VideoMeasurementClient::kID3Owner);
    EXPECT_EQ(tag.value().frame("PRIV")->value.size(), 16u);

    const av::StreamInfo* video = segment.firstStream(av::MediaKind::Video);
    const av::StreamInfo* audio = segment.firstStream(av::MediaKind::Audio);
    // Fatal, because both pointers are dereferenced from here on.
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codecName, "mpeg2video");
    EXPECT_EQ(video->width, 640);
    EXPECT_EQ(video->height, 360);
    EXPECT_EQ(audio->sampleRate, 48000);
    int frames = 0;
    std::vector<double> keyTimes;
    double soundSeconds = 0;
    for (const av::Packet& packet : segment.packets()) {
        if (packet.streamIndex == video->index) {
            ++frames;
            // 25 pictures a second last 0.04 seconds each.
            EXPECT_NEAR(packet.duration, 0.04, 1e-9);
            if (packet.isKey)
                keyTimes.push_back(packet.time);
        } else if (packet.streamIndex == audio->index) {
            soundSeconds += packet.duration;
        }
    }
    // Six seconds at 25 pictures a second.
    EXPECT_EQ(frames, 150);
    // A key frame on each whole second from 72 to 77. The times are compared exactly, without a
    // tolerance.
    EXPECT_EQ(keyTimes, (std::vector<double> { 72, 73, 74, 75, 76, 77 }));
    // The packets' durations are summed rather than read from the stream; they may miss the six
    // seconds by up to 30 ms.
    EXPECT_NEAR(soundSeconds, 6.0, 0.03);
    EXPECT_NEAR(segment.endTime(), 78.0, 0.03);

    // A key frame and a frame between key frames: the colour bars are there, not a black picture.
    auto decoder = av::FrameDecoder::create(*video);
    ASSERT_TRUE(decoder.ok()) << decoder.error().localizedDescription();
    for (double at : { 73.0, 73.5 }) {
        auto frame = decoder.value()->frameAtTime(segment, at);
        ASSERT_TRUE(frame.ok()) << at << ": " << frame.error().localizedDescription();
        // The picture on show at a time is the last one begun by then: 73.5 x 25 = 1837.5, rounded
        // down to 1837, gives 73.48. That one lies between key frames, so the decoder has to start
        // from an earlier picture.
        EXPECT_NEAR(frame.value().time, std::floor(at * 25) / 25, 1e-6) << at;
        ASSERT_TRUE(frame.value().image);
        EXPECT_EQ(frame.value().image->pixelWidth(), 640);
        // x = 20 lies in the grey bar and x = 135 in the yellow one. The limits are loose because
        // the coding is lossy, yet a black picture fails both and a grey one fails the yellow
        // check.
        const gfx::Color grey = frame.value().image->pixelAt(20, 20);
        const gfx::Color yellow = frame.value().image->pixelAt(135, 20);
        EXPECT_NEAR(grey.red, 0.75, 0.06) << at;
        EXPECT_NEAR(grey.blue, 0.75, 0.06) << at;
        EXPECT_GT(yellow.green, 0.65) << at;
        EXPECT_LT(yellow.blue, 0.15) << at;
    }
    // 71 lies before the segment's start at 72, and the decoder must report that rather than hand
    // back the nearest picture.
    EXPECT_FALSE(decoder.value()->frameAtTime(segment, 71.0).ok());

    // The same request makes the same bytes.
    HlsStreams again(catalogue());
    // Asked of a second HlsStreams object, so that the bytes are not simply the first one's cached
    // segment.
    auto remade = again.segment("QMLIVE01", kMiddle, 12);
    ASSERT_TRUE(remade.ok() && remade.value());
    EXPECT_TRUE(*remade.value() == *made.value());
}

// Decodes every picture of the segment made for the request, handing its caption bytes to the
// caption decoder; answers the time of the first picture after which the decoder shows the text.
std::optional<double> timeCaptionShows(const fnd::Result<qmlocal::SegmentBytes>& made, av::Cea608Decoder& captions, const std::string& text)
{
    // The function returns a value, which rules out ASSERT macros; each expectation is therefore
    // followed by an explicit early return.
    EXPECT_TRUE(made.ok() && made.value());
    if (!made.ok() || !made.value())
        return std::nullopt;
    auto read = av::SegmentReader::read(*made.value());
    EXPECT_TRUE(read.ok());
    const av::StreamInfo* video = read.ok() ? read.value().firstStream(av::MediaKind::Video) : nullptr;
    if (!video) {
        ADD_FAILURE() << "no video";
        return std::nullopt;
    }
    auto decoder = av::FrameDecoder::create(*video);
    EXPECT_TRUE(decoder.ok());
    if (!decoder.ok())
        return std::nullopt;
    std::optional<double> shown;
    // The sink captures locals by reference and is called while packets are decoded and flushed
    // below. The caption decoder belongs to the caller and keeps its state, so captions can build
    // up over several segments.
    decoder.value()->setCaptionSink([&](double time, const uint8_t* data, size_t size) {
        captions.decodeA53(data, size);
        // Once a time is set it stays, so later pictures with the same text do not move it.
        if (!shown && captions.shownText() == text)
            shown = time;
    });
    for (const av::Packet& packet : read.value().packets()) {
        if (packet.streamIndex == video->index)
            EXPECT_TRUE(decoder.value()->decode(packet).ok());
    }
    // The decoder may still hold pictures after the last packet, and their caption bytes with
    // them, so flushing comes before the answer.
    EXPECT_TRUE(decoder.value()->flush().ok());
    return shown;
}

// Covers three kinds of captions: pop-on in a video, roll-up in the live stream and none in an ad.
TEST(HlsStreamsTest, VideoAndLiveSegmentsCaptionTheirNumberAndStartTime)
{
    HlsStreams streams(catalogue());
    // A video's segment: a pop-on caption, shown within half a second of its start.
    av::Cea608Decoder video;
    auto shown = timeCaptionShows(streams.segment("QZVT1001", kMiddle, 3), video, "Segment 3 \u2022 00:18");
    ASSERT_TRUE(shown);
    EXPECT_GE(*shown, 18.0);
    EXPECT_LT(*shown, 18.5);
    EXPECT_EQ(video.style(), av::Cea608Decoder::Style::PopOn);
    // Sent again from each key frame: decoding from the middle of the segment shows it too.
    av::Cea608Decoder fromTheMiddle;
    auto made = streams.segment("QZVT1001", kMiddle, 3);
    auto read = av::SegmentReader::read(*made.value());
    ASSERT_TRUE(read.ok());
    auto decoder = av::FrameDecoder::create(*read.value().firstStream(av::MediaKind::Video));
    ASSERT_TRUE(decoder.ok());
    // A fresh caption decoder, so nothing is left over from the pass through the whole segment
    // above.
    decoder.value()->setCaptionSink([&](double, const uint8_t* data, size_t size) { fromTheMiddle.decodeA53(data, size); });
    // 21.6 lies 3.6 seconds into a segment that runs from 18 to 24. The picture itself is not
    // looked at; asking for it is what drives the caption sink.
    ASSERT_TRUE(decoder.value()->frameAtTime(read.value(), 21.6).ok());
    EXPECT_EQ(fromTheMiddle.shownText(), "Segment 3 \u2022 00:18");

    // The live stream's segments roll up: each one's caption under the one before.
    av::Cea608Decoder live;
    // One decoder takes both segments in order. The first call leaves 01:06 (11 x 6 = 66 seconds)
    // on the screen, and the second then expects that line above 01:12. Swapping the calls would
    // change the text.
    EXPECT_TRUE(timeCaptionShows(streams.segment("QMLIVE01", kMiddle, 11), live, "Segment 11 \u2022 01:06"));
    EXPECT_TRUE(timeCaptionShows(streams.segment("QMLIVE01", kMiddle, 12), live, "Segment 11 \u2022 01:06\nSegment 12 \u2022 01:12"));
    EXPECT_EQ(live.style(), av::Cea608Decoder::Style::RollUp);
    // Fatal, since the two rows are indexed next.
    ASSERT_EQ(live.shownRows().size(), 2u);
    EXPECT_EQ(live.shownRows()[0].row, 13);
    EXPECT_EQ(live.shownRows()[1].row, 14);

    // Ads carry none.
    av::Cea608Decoder ad;
    // Searching for the empty text makes the check strict: caption data that left nothing on the
    // screen would already give a time.
    EXPECT_FALSE(timeCaptionShows(streams.adSegment("tidewater-bank-10", 0), ad, ""));
    EXPECT_EQ(ad.style(), av::Cea608Decoder::Style::None);
}

// With a stream picture asked for, every video has one H.264 variant of that size and rate, its
// key frames a second apart; a decoder with frame threads hands back every picture, in order.
TEST(HlsStreamsTest, AStreamPictureGivesOneH264VariantOfItsSizeAndRate)
{
    HlsStreams streams(catalogue(), qmlocal::kDefaultSegmentCacheBytes, qmlocal::StreamPicture { 320, 180, 60 });
    auto master = streams.masterPlaylist("QZVT1001", "");
    ASSERT_TRUE(master);
    // Matches the tag and the line after it together, because a variant's URI has to follow its
    // own tag directly.
    EXPECT_NE(master->find("#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=320x180,FRAME-RATE=60.000\nQZVT1001/5000000.m3u8"), std::string::npos)
        << *master;
    // The first and the last occurrence are the same one, so there is a single variant.
    EXPECT_EQ(master->find("#EXT-X-STREAM-INF"), master->rfind("#EXT-X-STREAM-INF")) << *master;
    EXPECT_TRUE(streams.mediaPlaylist("QZVT1001", qmlocal::kLargePictureBandwidth, ""));
    // The ordinary bandwidths no longer exist once a stream picture is set.
    EXPECT_FALSE(streams.mediaPlaylist("QZVT1001", kMiddle, ""));

    auto made = streams.segment("QZVT1001", qmlocal::kLargePictureBandwidth, 1);
    ASSERT_TRUE(made.ok()) << made.error().localizedDescription();
    ASSERT_TRUE(made.value());
    auto read = av::SegmentReader::read(*made.value());
    ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
    const av::StreamInfo* video = read.value().firstStream(av::MediaKind::Video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codecName, "h264");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 180);
    std::vector<double> keyTimes;
    for (const av::Packet& packet : read.value().packets()) {
        if (packet.streamIndex == video->index && packet.isKey)
            keyTimes.push_back(packet.time);
    }
    // Segment 1 covers seconds 6 to 12, with a key frame at the start of each second.
    EXPECT_EQ(keyTimes, (std::vector<double> { 6, 7, 8, 9, 10, 11 }));

    // With four frame threads, pictures come back later than their packets: one decode call may
    // return none or several, and the flush returns the rest.
    auto decoder = av::FrameDecoder::create(*video, 4);
    ASSERT_TRUE(decoder.ok()) << decoder.error().localizedDescription();
    std::vector<double> times;
    // An ASSERT inside a lambda leaves only the lambda. The calls below are wrapped in
    // ASSERT_NO_FATAL_FAILURE so that a failure ends the test as well.
    auto keep = [&](fnd::Result<std::vector<av::VideoFrame>> frames) {
        ASSERT_TRUE(frames.ok()) << frames.error().localizedDescription();
        for (const auto& frame : frames.value()) {
            ASSERT_TRUE(frame.image);
            times.push_back(frame.time);
        }
    };
    for (const av::Packet& packet : read.value().packets()) {
        if (packet.streamIndex == video->index)
            ASSERT_NO_FATAL_FAILURE(keep(decoder.value()->decode(packet)));
    }
    ASSERT_NO_FATAL_FAILURE(keep(decoder.value()->flush()));
    // Six seconds at 60 pictures a second; a picture lost in the threads or left out by the flush
    // would show here.
    ASSERT_EQ(times.size(), 360u);
    // Checks order and spacing at once: picture 90, for instance, belongs at 6 + 90 / 60 = 7.5
    // seconds.
    for (size_t i = 0; i < times.size(); ++i)
        ASSERT_NEAR(times[i], 6 + i / 60.0, 1e-4) << i;
    // The colour bars, as in the other streams.
    auto frame = decoder.value()->frameAtTime(read.value(), 6.5);
    ASSERT_TRUE(frame.ok()) << frame.error().localizedDescription();
    // The picture is half as wide and high as the 640 x 360 one, so (68, 10) is about the same
    // spot in the yellow bar as (135, 20) there.
    EXPECT_GT(frame.value().image->pixelAt(68, 10).green, 0.65);
    EXPECT_LT(frame.value().image->pixelAt(68, 10).blue, 0.2);
}

TEST(HlsStreamsTest, LiveWindowMovesOnePerRequestOfASession)
{
    HlsStreams streams(catalogue());
    const std::string url = "http://vp.test/streams/QMLIVE01/2500000.m3u8";
    // Each call is a playlist request and moves its session's window on, so the order and number
    // of the calls below decide the expected numbers.
    auto window = [&](std::string_view session) {
        auto text = streams.mediaPlaylist("QMLIVE01", kMiddle, session);
        EXPECT_TRUE(text);
        auto playlist = av::HlsPlaylist::parse(text.value_or(""), url);
        EXPECT_TRUE(playlist.ok());
        return playlist.ok() ? playlist.value() : av::HlsPlaylist();
    };
    const av::HlsPlaylist first = window("session-a");
    // A session's first request gets segments 0 to 5. A live playlist has no end mark, which tells
    // the player to ask again.
    EXPECT_EQ(first.mediaSequence(), 0);
    EXPECT_FALSE(first.hasEndList());
    ASSERT_EQ(first.segments().size(), 6u);
    EXPECT_EQ(first.segments()[5].uri, "http://vp.test/streams/QMLIVE01/2500000/5.ts");
    // The second request of session-a starts at segment 1.
    EXPECT_EQ(window("session-a").mediaSequence(), 1);
    // Another session starts from 0, untouched by what session-a has asked for.
    EXPECT_EQ(window("session-b").mediaSequence(), 0);
    // The third request of session-a, so its window begins with segment 2.
    EXPECT_EQ(window("session-a").segments()[0].uri, "http://vp.test/streams/QMLIVE01/2500000/2.ts");

    struct Asset {
        int64_t segment;
        const char* asset;
    };
    // The samples sit on the edges: 3 to 6 go into and out of an ad break, 14 finds a break in the
    // next programme, and 99 to 100 is where the line-up starts over.
    for (const Asset& expected : std::vector<Asset> { { 0, "QZVT3001" }, { 3, "QZVT3001" }, { 4, "ad-break-1" }, { 5, "ad-break-2" }, { 6, "QZVT3001" },
             { 12, "QZVT3002" }, { 14, "ad-break-1" }, { 99, "QZVT5001" }, { 100, "QZVT3001" } })
        EXPECT_EQ(streams.liveAsset(expected.segment), expected.asset) << expected.segment;
}

// Checks that segment counts and lengths add up to the durations, and then that names, bandwidths
// and numbers just outside the valid ones give nothing.
TEST(HlsStreamsTest, OnDemandAndAdPlaylistsCoverTheirDurationsAndUnknownsAreNothing)
{
    HlsStreams streams(catalogue());
    // A missing playlist becomes empty text here, so it shows up as a failed check rather than as
    // an access to an empty optional.
    auto master = av::HlsPlaylist::parse(streams.masterPlaylist("QZVT3002", "").value_or(""), "http://vp.test/streams/QZVT3002.m3u8");
    ASSERT_TRUE(master.ok());
    ASSERT_EQ(master.value().variants().size(), 3u);
    EXPECT_EQ(master.value().variants()[2].uri, "http://vp.test/streams/QZVT3002/6000000.m3u8");
    auto live = streams.masterPlaylist("QMLIVE01", "qmsession-1f");
    ASSERT_TRUE(live);
    // The line break at the end of the searched text makes sure that nothing follows the session
    // id in the variant's URI.
    EXPECT_NE(live->find("QMLIVE01/800000.m3u8?pbs=qmsession-1f\n"), std::string::npos) << *live;
    // A session id that could change the playlist is not carried on.
    EXPECT_EQ(streams.masterPlaylist("QMLIVE01", "a\n#EXT-X-ENDLIST").value_or("").find("ENDLIST"), std::string::npos);

    auto media = av::HlsPlaylist::parse(streams.mediaPlaylist("QZVT3002", 800000, "").value_or(""), "http://vp.test/streams/QZVT3002/800000.m3u8");
    ASSERT_TRUE(media.ok());
    EXPECT_TRUE(media.value().hasEndList());
    // 2535 seconds make 422 full segments of six seconds (2532) and a last one of 3, which is 423
    // in all.
    EXPECT_DOUBLE_EQ(media.value().duration(), 2535);
    EXPECT_EQ(media.value().segments().size(), 423u);
    EXPECT_DOUBLE_EQ(media.value().segments().back().duration, 3);

    auto ad = av::HlsPlaylist::parse(streams.adPlaylist("tidewater-bank-10").value_or(""), "http://ads.test/ads/tidewater-bank-10.m3u8");
    ASSERT_TRUE(ad.ok());
    // Ten seconds split into one segment of 6 and one of 4, which is the length measured below for
    // segment 1.
    EXPECT_DOUBLE_EQ(ad.value().duration(), 10);
    ASSERT_EQ(ad.value().segments().size(), 2u);
    EXPECT_EQ(ad.value().segments()[1].uri, "http://ads.test/ads/tidewater-bank-10/1.ts");
    auto adSegment = streams.adSegment("tidewater-bank-10", 1);
    ASSERT_TRUE(adSegment.ok() && adSegment.value());
    auto adRead = av::SegmentReader::read(*adSegment.value());
    ASSERT_TRUE(adRead.ok());
    EXPECT_NEAR(adRead.value().endTime() - adRead.value().startTime(), 4.0, 0.03);
    // Ad segments carry no ID3 tags, unlike the live segment above.
    EXPECT_TRUE(adRead.value().metadata().empty());

    EXPECT_FALSE(streams.masterPlaylist("QM404", ""));
    EXPECT_FALSE(streams.mediaPlaylist("QZVT3002", 123, ""));
    EXPECT_FALSE(streams.adPlaylist("no-such-ad"));
    // The cases are a number one past the last (segments run from 0 to 422), an unknown video, an
    // unknown bandwidth and a third segment of a two-segment ad.
    for (auto segment : { streams.segment("QZVT3002", kMiddle, 423), streams.segment("QM404", kMiddle, 0), streams.segment("QZVT3002", 1, 0),
             streams.adSegment("tidewater-bank-10", 2) }) {
        // Something unknown is a successful result holding nothing; an error is kept for a segment
        // that could not be made.
        ASSERT_TRUE(segment.ok());
        EXPECT_FALSE(segment.value());
    }
}

TEST(HlsStreamsTest, FeaturedItemsNameFourSecondPreviewClipsOfTheVideoPlatform)
{
    // The feed's order counts. Items without a clip give an empty string, so two of the seven name
    // one, the first as a transport stream and the other as an MP4.
    std::vector<std::string> clips;
    for (const auto& item : qmlocal::catalogueList(catalogue().featuredFeed(), "items"))
        clips.push_back(qmlocal::catalogueText(item, "feature_video"));
    EXPECT_EQ(clips, (std::vector<std::string> { "http://vp.test/clips/lantern-bay-preview.ts", "", "http://vp.test/clips/copper-and-thistle-preview.mp4",
        "", "", "", "" }));

    HlsStreams streams(catalogue());
    auto clip = streams.previewClip("lantern-bay-preview");
    // The clip is asked for by its bare name, without the folder or the extension of the feed's
    // URL.
    ASSERT_TRUE(clip.ok() && clip.value());
    auto read = av::SegmentReader::read(*clip.value());
    ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
    EXPECT_NEAR(read.value().endTime() - read.value().startTime(), qmlocal::kPreviewClipSeconds, 0.03);
    ASSERT_TRUE(read.value().firstStream(av::MediaKind::Video));
    EXPECT_EQ(read.value().firstStream(av::MediaKind::Video)->width, 640);
    for (const char* unknown : { "harbour-of-small-hours-preview", "QZVT1001", "" }) {
        auto none = streams.previewClip(unknown);
        // An unknown clip follows the rule for segments: a good result that holds nothing. A
        // video's id is not a clip's name either.
        ASSERT_TRUE(none.ok());
        EXPECT_FALSE(none.value()) << unknown;
    }
}

// A preview clip is its item's feature picture in motion, not the test pattern of the videos: its
// first frame is the picture the images service draws for the item, the sky stays while the waves in
// the lower part flow, and the last frame leads back to the first. Both files of a clip, and the
// clip of each featured item with one, show their own item's picture.
TEST(HlsStreamsTest, PreviewClipsAreTheirItemsPictureInMotion)
{
    HlsStreams streams(catalogue());
    const struct {
        const char* clip;
        const char* pictureFolder;
        qmlocal::SegmentContainer container;
    } cases[] = {
        { "lantern-bay-preview", "/featured/lantern-bay", qmlocal::SegmentContainer::TransportStream },
        { "copper-and-thistle-preview", "/featured/copper-and-thistle", qmlocal::SegmentContainer::MP4 },
    };
    for (const auto& c : cases) {
        // Puts the clip's name into the failure messages, as both cases run through the same
        // checks.
        SCOPED_TRACE(c.clip);
        EXPECT_EQ(catalogue().previewClipArtwork(c.clip), c.pictureFolder);
        auto clip = streams.previewClip(c.clip, c.container);
        ASSERT_TRUE(clip.ok() && clip.value());
        auto read = av::SegmentReader::read(*clip.value());
        ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
        const av::StreamInfo* video = read.value().firstStream(av::MediaKind::Video);
        ASSERT_TRUE(video);
        auto decoder = av::FrameDecoder::create(*video);
        ASSERT_TRUE(decoder.ok()) << decoder.error().localizedDescription();
        auto frameAt = [&](double at) {
            // The extra millisecond puts the time just inside the wanted picture, so that rounding
            // cannot pick the one before. Times are counted from the clip's own start.
            auto frame = decoder.value()->frameAtTime(read.value(), read.value().startTime() + at + 0.001);
            EXPECT_TRUE(frame.ok() && frame.value().image) << at << ": " << (frame.ok() ? "no image" : frame.error().localizedDescription());
            return frame.ok() ? frame.value().image : nullptr;
        };
        // The last picture starts 0.04 seconds, one picture at 25 a second, before the end.
        const auto first = frameAt(0), middle = frameAt(2), last = frameAt(qmlocal::kPreviewClipSeconds - 0.04);
        ASSERT_TRUE(first && middle && last);
        // Drawn at the clip's own size, so that pixels can be compared at equal coordinates.
        const auto picture = qmlocal::placeholderImageOfSize(c.pictureFolder, "", 640, 360);
        ASSERT_TRUE(picture);
        // The mean difference of the colour channels over a grid of the rows from `top` to `bottom`.
        auto difference = [](const gfx::Image& a, const gfx::Image& b, int top, int bottom) {
            double sum = 0;
            int count = 0;
            // Sampling a grid is enough for a mean and saves reading every pixel. Rows 4 to 320
            // give 27 rows of 39 points, 1053 points and 3159 channel values.
            for (int y = top; y < bottom; y += 12) {
                for (int x = 8; x < 632; x += 16) {
                    const gfx::Color p = a.pixelAt(x, y), q = b.pixelAt(x, y);
                    sum += std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue);
                    count += 3;
                }
            }
            return sum / count;
        };
        // The label sits in the bottom-right corner, left out of the picture compared with.
        EXPECT_LT(difference(*first, *picture, 4, 320), 0.04);
        // Measured against the still picture, not the first frame, so a sky that had drifted from
        // the artwork would fail too.
        EXPECT_LT(difference(*middle, *picture, 4, 150), 0.04); // the sky does not move
        // A lower limit: a clip that merely repeats a still picture has no difference here and
        // fails.
        EXPECT_GT(difference(*middle, *first, 230, 356), 0.02); // the waves do
        // The last frame is one step short of the first, so it need not be equal. Being less than
        // half as far from it as the middle frame shows that the motion returns to its start and
        // can loop.
        EXPECT_LT(difference(*last, *first, 4, 356), difference(*middle, *first, 4, 356) / 2);
    }
}

// Covers the two streams that lack something a normal one has, and the point at which making a
// segment is refused altogether.
TEST(HlsStreamsTest, SoundOnlyRenditionAndTheUnplayableStreamHoldWhatTheySay)
{
    HlsStreams streams(catalogue());
    // The sound alone: a media playlist of its own, left out of the master playlist; no picture.
    EXPECT_EQ(streams.masterPlaylist("QZVT1001", "").value_or("").find("96000"), std::string::npos);
    // Although the master playlist does not list it, the rendition can be fetched by anyone who
    // knows its bandwidth.
    auto audioPlaylist = av::HlsPlaylist::parse(streams.mediaPlaylist("QZVT1001", qmlocal::kAudioOnlyVariant.bandwidth, "").value_or(""),
        "http://vp.test/streams/QZVT1001/96000.m3u8");
    ASSERT_TRUE(audioPlaylist.ok());
    EXPECT_TRUE(audioPlaylist.value().hasEndList());
    EXPECT_EQ(audioPlaylist.value().segments()[1].uri, "http://vp.test/streams/QZVT1001/96000/1.ts");
    auto audio = streams.segment("QZVT1001", qmlocal::kAudioOnlyVariant.bandwidth, 1);
    ASSERT_TRUE(audio.ok() && audio.value()) << (audio.ok() ? "" : audio.error().localizedDescription());
    auto audioRead = av::SegmentReader::read(*audio.value());
    ASSERT_TRUE(audioRead.ok()) << audioRead.error().localizedDescription();
    // There must be no video stream at all, not just an empty one.
    EXPECT_FALSE(audioRead.value().firstStream(av::MediaKind::Video));
    ASSERT_TRUE(audioRead.value().firstStream(av::MediaKind::Audio));
    // Segment 1 runs from 6 to 12 seconds. The end gets a wider tolerance than the start.
    EXPECT_NEAR(audioRead.value().startTime(), 6.0, 0.03);
    EXPECT_NEAR(audioRead.value().endTime(), 12.0, 0.05);

    // The unplayable stream: one variant announcing a codec the engine lacks, segments with a tag
    // and no sound or picture; no other variant of it exists.
    auto master = av::HlsPlaylist::parse(streams.masterPlaylist("unplayable", "s1").value_or(""), "http://vp.test/streams/unplayable.m3u8");
    ASSERT_TRUE(master.ok());
    ASSERT_EQ(master.value().variants().size(), 1u);
    EXPECT_EQ(master.value().variants()[0].codecs, "mhm1.0x0D");
    // The session id is carried on to the variant here as in the live stream.
    EXPECT_EQ(master.value().variants()[0].uri, "http://vp.test/streams/unplayable/96000.m3u8?pbs=s1");
    auto media = av::HlsPlaylist::parse(streams.mediaPlaylist("unplayable", 96000, "").value_or(""), "http://vp.test/streams/unplayable/96000.m3u8");
    ASSERT_TRUE(media.ok());
    EXPECT_DOUBLE_EQ(media.value().duration(), qmlocal::kUnplayableStreamSeconds);
    auto empty = streams.segment("unplayable", 96000, 0);
    ASSERT_TRUE(empty.ok() && empty.value()) << (empty.ok() ? "" : empty.error().localizedDescription());
    auto emptyRead = av::SegmentReader::read(*empty.value());
    // Reading must fail with this particular code, which tells a segment without media from
    // damaged data.
    ASSERT_FALSE(emptyRead.ok());
    EXPECT_EQ(emptyRead.error().code, av::kSegmentErrorNoMedia);
    // The tag is read by a function that needs no sound or picture, so it is found even though the
    // reader has refused the same bytes.
    ASSERT_EQ(av::readTimedMetadata(*empty.value()).size(), 1u);
    EXPECT_FALSE(streams.mediaPlaylist("unplayable", 800000, ""));
    auto other = streams.segment("unplayable", 800000, 0);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(other.value());

    // A recipe with nothing to carry is refused.
    qmlocal::SegmentRecipe nothing;
    // With both streams off nothing is left to write, and this is an error, not the empty result
    // used for unknown names.
    nothing.video = nothing.audio = false;
    EXPECT_FALSE(qmlocal::makeSegment(nothing).ok());
}

TEST(HlsStreamsTest, TheSegmentCacheKeepsWithinItsBytes)
{
    // A separate object is used only to learn how large one segment is, so that the limit fits the
    // real data.
    HlsStreams probe(catalogue());
    auto first = probe.segment("QZVT1001", 800000, 0);
    ASSERT_TRUE(first.ok() && first.value());
    // One and a half segments: room for one, but not for two of about the same size.
    const size_t bound = first.value()->size() + first.value()->size() / 2;

    HlsStreams streams(catalogue(), bound);
    // Segment 1 pushes segment 0 out, and asking for 0 again has to make it anew. The limit is
    // checked after each request.
    for (int64_t n : { 0, 1, 0 }) {
        auto segment = streams.segment("QZVT1001", 800000, n);
        ASSERT_TRUE(segment.ok() && segment.value());
        EXPECT_LE(streams.cachedBytes(), bound);
        // Rules out a cache that keeps to its limit by storing nothing.
        EXPECT_GT(streams.cachedBytes(), 0u);
    }
}

// Follows the links as a player would, from the master playlist to the media playlist to a
// segment, using the addresses found in each reply.
TEST(HlsStreamsTest, RunningServicesServeTheStreamsToTheApplicationsHttpClient)
{
    // Declared first and so destroyed last: the services and the session are gone before the loop
    // that delivers their replies.
    fnd::testing::ManualRunLoop loop;
    auto started = qmlocal::LocalServices::start({});
    ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
    const std::string origin = started.value()->origin(qmlocal::Service::VideoPlatform);
    net::HttpSession session;
    session.setResponseDecoder(std::make_shared<net::RawResponseDecoder>());
    // Turns the asynchronous request into a blocking one by running the loop until the callback
    // has stored the reply. The result is empty if none arrives, so callers check it before use.
    auto fetch = [&](const std::string& url) {
        std::optional<net::HttpReply> reply;
        session.get(url, nullptr, [&](net::HttpReply answer) { reply = std::move(answer); });
        EXPECT_TRUE(loop.runUntil([&] { return reply.has_value(); })) << url;
        return reply;
    };

    const std::string masterURL = origin + "/streams/QZVT1001.m3u8?pbs=qmsession-7";
    auto masterReply = fetch(masterURL);
    ASSERT_TRUE(masterReply && masterReply->ok() && masterReply->response);
    auto master = av::HlsPlaylist::parse(masterReply->response->body, masterURL);
    ASSERT_TRUE(master.ok()) << master.error().localizedDescription();
    std::vector<int64_t> bandwidths;
    for (const auto& variant : master.value().variants())
        bandwidths.push_back(variant.bandwidth);
    // The three ordinary variants, lowest first, so variant 0 below is the 800000 one.
    EXPECT_EQ(bandwidths, (std::vector<int64_t> { 800000, 2500000, 6000000 }));

    // The parser has resolved the URI against the playlist's URL, so it can be fetched as it
    // stands.
    const std::string mediaURL = master.value().variants()[0].uri;
    auto mediaReply = fetch(mediaURL);
    ASSERT_TRUE(mediaReply && mediaReply->ok());
    auto media = av::HlsPlaylist::parse(mediaReply->response->body, mediaURL);
    ASSERT_TRUE(media.ok()) << media.error().localizedDescription();
    ASSERT_FALSE(media.value().segments().empty());

    auto segmentReply = fetch(media.value().segments()[0].uri);
    ASSERT_TRUE(segmentReply && segmentReply->ok());
    EXPECT_EQ(segmentReply->response->mimeType(), "video/mp2t");
    const std::string& bytes = segmentReply->response->body;
    ASSERT_FALSE(bytes.empty());
    // A transport stream consists of 188-byte packets that start with the sync byte 0x47; a cut or
    // re-encoded body would break one of these two checks.
    EXPECT_EQ(bytes.size() % 188, 0u);
    EXPECT_EQ(bytes[0], 0x47);
    auto segment = av::SegmentReader::read(bytes);
    ASSERT_TRUE(segment.ok()) << segment.error().localizedDescription();
    ASSERT_TRUE(segment.value().firstStream(av::MediaKind::Video));
    // The lowest variant's picture is half as wide as the 640 of the middle one.
    EXPECT_EQ(segment.value().firstStream(av::MediaKind::Video)->width, 320);

    // A number far past the video's end: the empty result of HlsStreams becomes a 404 over HTTP.
    auto missing = fetch(origin + "/streams/QZVT1001/800000/99999.ts");
    ASSERT_TRUE(missing && missing->response);
    EXPECT_EQ(missing->statusCode(), 404);
    // The feed names this clip as an MP4, but the service also delivers it as a transport stream
    // under the other extension.
    auto clip = fetch(origin + "/clips/copper-and-thistle-preview.ts");
    ASSERT_TRUE(clip && clip->ok());
    EXPECT_EQ(clip->response->mimeType(), "video/mp2t");
    EXPECT_TRUE(av::SegmentReader::read(clip->response->body).ok());
    auto noClip = fetch(origin + "/clips/QZVT1001.ts");
    ASSERT_TRUE(noClip && noClip->response);
    EXPECT_EQ(noClip->statusCode(), 404);
    // Ads have an origin of their own. The end mark shows that the playlist is complete and not a
    // live one.
    auto ad = fetch(started.value()->origin(qmlocal::Service::Ads) + "/ads/harbour-coffee-15.m3u8");
    ASSERT_TRUE(ad && ad->ok());
    EXPECT_NE(ad->response->body.find("#EXT-X-ENDLIST"), std::string::npos);
}

} // namespace
