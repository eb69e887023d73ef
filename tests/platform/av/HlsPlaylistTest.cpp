// HLS playlists as players meet them: masters, on-demand and live media playlists, URIs relative to
// the playlist, and the malformed or oversized texts that must be refused.
#include "platform/av/HlsPlaylist.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

using av::HlsPlaylist;

constexpr std::string_view kMasterURL = "http://cdn.test/streams/QM1001.m3u8?pbs=abc";

// One master covers the three forms of URI (relative path, absolute path, full URL) and the
// looseness a parser has to accept: mixed line endings, a comment, a blank line and variants that
// leave attributes out.
TEST(HlsPlaylistTest, MasterListsItsVariantsWithResolvedURIs)
{
    // The CODECS value has a comma inside its quotes, so the attribute list cannot simply be split
    // at commas. The second variant's lines end in CR LF, and a carriage return left on would show
    // up in its URI below.
    auto playlist = HlsPlaylist::parse("#EXTM3U\n#EXT-X-VERSION:3\n"
                                       "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=320x180,CODECS=\"avc1.4d401e,mp4a.40.2\"\n"
                                       "QM1001/800000.m3u8?pbs=abc\n"
                                       "#EXT-X-STREAM-INF:BANDWIDTH=2500000,RESOLUTION=640x360\r\n"
                                       "/other/2500000.m3u8\r\n"
                                       "# a comment\n\n"
                                       "#EXT-X-STREAM-INF:BANDWIDTH=6000000\n"
                                       "https://elsewhere.test/6000000.m3u8\n",
        kMasterURL);
    // The assertion ends the test before value() is read from a failed result. The text after <<
    // is evaluated just when the check fails, so error() is not touched on a playlist that reads.
    ASSERT_TRUE(playlist.ok()) << playlist.error().localizedDescription();
    const auto& variants = playlist.value().variants();
    ASSERT_TRUE(playlist.value().isMaster());
    // The size is asserted rather than expected because the lines below index up to variants[2].
    ASSERT_EQ(variants.size(), 3u);
    EXPECT_EQ(variants[0].bandwidth, 800000);
    EXPECT_EQ(variants[0].width, 320);
    EXPECT_EQ(variants[0].height, 180);
    EXPECT_EQ(variants[0].codecs, "avc1.4d401e,mp4a.40.2");
    EXPECT_EQ(variants[0].uri, "http://cdn.test/streams/QM1001/800000.m3u8?pbs=abc");
    EXPECT_EQ(variants[1].uri, "http://cdn.test/other/2500000.m3u8");
    EXPECT_EQ(variants[2].uri, "https://elsewhere.test/6000000.m3u8");
    // A variant without RESOLUTION still reads, and its width tests as false.
    EXPECT_FALSE(variants[2].width);
    EXPECT_TRUE(playlist.value().segments().empty());
}

// The on-demand list checks times and lookup, the live one the sequence numbers and the
// discontinuity flag.
TEST(HlsPlaylistTest, OnDemandAndLiveMediaPlaylistsListTheirSegments)
{
    // The durations 6.000, 6 and 3.5 mix whole and decimal forms, and just the second segment has
    // a title after its comma.
    auto vod = HlsPlaylist::parse("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n#EXT-X-PLAYLIST-TYPE:VOD\n"
                                  "#EXTINF:6.000,\n800000/0.ts\n#EXTINF:6,first part\n800000/1.ts\n#EXTINF:3.5,\n800000/2.ts\n#EXT-X-ENDLIST\n",
        "http://cdn.test/streams/QM1001/800000.m3u8");
    ASSERT_TRUE(vod.ok()) << vod.error().localizedDescription();
    const HlsPlaylist& media = vod.value();
    EXPECT_FALSE(media.isMaster());
    EXPECT_TRUE(media.hasEndList());
    EXPECT_EQ(media.targetDuration(), 6);
    ASSERT_EQ(media.segments().size(), 3u);
    // The playlist's own name, 800000.m3u8, is dropped before resolving, so "800000/1.ts" lands in
    // a directory beside it.
    EXPECT_EQ(media.segments()[1].uri, "http://cdn.test/streams/QM1001/800000/1.ts");
    EXPECT_EQ(media.segments()[1].title, "first part");
    // A segment's start is the sum of the durations before it, here 6 + 6 = 12. The total then
    // adds the last 3.5 s to give 15.5.
    EXPECT_DOUBLE_EQ(media.segments()[2].start, 12);
    EXPECT_DOUBLE_EQ(media.duration(), 15.5);
    EXPECT_EQ(media.segmentIndexAtTime(0), 0u);
    // A segment covers its start but not its end: 12.1 lies in the third one, from 12 up to 15.5,
    // while 15.5 itself is past the last segment and finds nothing.
    EXPECT_EQ(media.segmentIndexAtTime(12.1), 2u);
    EXPECT_FALSE(media.segmentIndexAtTime(15.5));

    // Without EXT-X-ENDLIST the list is still open, and numbering begins at the media sequence
    // instead of 0.
    auto live = HlsPlaylist::parse("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:41\n"
                                   "#EXTINF:6.0,\n41.ts\n#EXT-X-DISCONTINUITY\n#EXTINF:6.0,\n42.ts\n",
        "http://cdn.test/live/2500000.m3u8");
    ASSERT_TRUE(live.ok()) << live.error().localizedDescription();
    EXPECT_FALSE(live.value().hasEndList());
    EXPECT_EQ(live.value().mediaSequence(), 41);
    ASSERT_EQ(live.value().segments().size(), 2u);
    // The tag gives 41 to the first segment and each later one counts up by one, so the second is
    // 41 + 1 = 42.
    EXPECT_EQ(live.value().segments()[1].sequence, 42);
    // EXT-X-DISCONTINUITY marks the segment that follows it, which here is 42.ts.
    EXPECT_TRUE(live.value().segments()[1].discontinuity);
    EXPECT_EQ(live.value().segments()[1].uri, "http://cdn.test/live/42.ts");
}

TEST(HlsPlaylistTest, MalformedOrOversizedPlaylistsAreErrors)
{
    // One row of the table: the name identifies the row in failure messages, the text is parsed
    // whole, and the code is the error it has to give.
    struct Case {
        const char* name;
        std::string text;
        long code;
    };
    const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n";
    // For the URI that turns unreadable, removing the dot segment from "/..//:x.test/06.ts" leaves
    // "//:x.test/06.ts". After "htt:" that reads as an empty host with letters for a port. The 10
    // MB line is a mere comment, so size counts even in text that would otherwise be skipped; the
    // 100 kB one hides its length in a segment title.
    const std::vector<Case> cases {
        { "no header", "#EXTINF:6,\n0.ts\n", av::kHlsErrorNotAPlaylist },
        { "empty", "", av::kHlsErrorNotAPlaylist },
        { "EXTINF without a duration", media + "#EXTINF:,\n0.ts\n", av::kHlsErrorMalformed },
        { "EXTINF with a bad duration", media + "#EXTINF:six,\n0.ts\n", av::kHlsErrorMalformed },
        { "EXTINF with a negative duration", media + "#EXTINF:-6,\n0.ts\n", av::kHlsErrorMalformed },
        { "EXTINF without its URI", media + "#EXTINF:6,\n", av::kHlsErrorMalformed },
        { "two EXTINFs in a row", media + "#EXTINF:6,\n#EXTINF:6,\n0.ts\n", av::kHlsErrorMalformed },
        { "a URI without EXTINF", media + "0.ts\n", av::kHlsErrorMalformed },
        // Resolves to "htt://:x.test/06.ts", which reads back as no URL.
        { "a URI that resolves to unreadable text", media + "#EXTINF:6,\nhtt:/..//:x.test/06.ts\n", av::kHlsErrorBadURI },
        { "a bad media sequence", media + "#EXT-X-MEDIA-SEQUENCE:x\n", av::kHlsErrorMalformed },
        { "a variant without BANDWIDTH", "#EXTM3U\n#EXT-X-STREAM-INF:RESOLUTION=1x1\na.m3u8\n", av::kHlsErrorMalformed },
        { "a bad resolution", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=wide\na.m3u8\n", av::kHlsErrorMalformed },
        { "an unterminated quote", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"avc1\na.m3u8\n", av::kHlsErrorMalformed },
        { "variants and segments mixed", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n#EXTINF:6,\n0.ts\n", av::kHlsErrorMalformed },
        { "a 10 MB line", "#EXTM3U\n#" + std::string(10 * 1024 * 1024, 'x') + "\n", av::kHlsErrorTooLarge },
        { "a 100 kB line", "#EXTM3U\n#EXTINF:6," + std::string(100 * 1024, 'x') + "\n0.ts\n", av::kHlsErrorTooLarge },
    };
    for (const auto& test : cases) {
        auto playlist = HlsPlaylist::parse(test.text, "http://cdn.test/a.m3u8");
        // A row that parses by mistake ends the whole test here, since the checks below read
        // error(). The checks on domain and code let the remaining rows run after a mismatch.
        ASSERT_FALSE(playlist.ok()) << test.name;
        EXPECT_EQ(playlist.error().domain, av::kHlsErrorDomain) << test.name;
        EXPECT_EQ(playlist.error().code, test.code) << test.name << ": " << playlist.error().localizedDescription();
    }

    // The playlist's own address has to be absolute, as nothing in it could be resolved otherwise.
    // This text has no segments either, yet the error expected is the one for the address.
    auto relativeBase = HlsPlaylist::parse("#EXTM3U\n", "streams/a.m3u8");
    ASSERT_FALSE(relativeBase.ok());
    EXPECT_EQ(relativeBase.error().code, av::kHlsErrorBadURI);
}

// The bounds that keep every time the player derives from a playlist finite and within its clock:
// each value at its bound reads, one past it is an error; so is a media playlist with nothing to play.
TEST(HlsPlaylistTest, AbsurdValuesAndPlaylistsWithNothingToPlayAreErrors)
{
    // Unlike the table of the test above, this one also holds texts that must read, so that each
    // bound is tried from both sides.
    struct Case {
        const char* name;
        std::string text;
        std::optional<long> code; // nothing: it reads
    };
    const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n";
    // Builds a playlist of equal segments named 0.ts, 1.ts and so on, which lets a row vary the
    // number of segments and their length independently. It writes neither a target duration nor
    // an end tag, and the 100,000-segment row shows that such a list still reads.
    auto segments = [](size_t count, std::string_view duration) {
        std::string text = "#EXTM3U\n";
        for (size_t i = 0; i < count; ++i)
            text += "#EXTINF:" + std::string(duration) + ",\n" + std::to_string(i) + ".ts\n";
        return text;
    };
    // 1e300 is a finite number, so a test for infinity alone would let it through. A single day is
    // allowed, but 31 of them, 2,678,400 s, exceed the bound on the total. The 100,000 segments
    // last 1 s each, about 28 hours together, so one more fails on the count and not on the time.
    // The largest media sequence is 2^48; 2^63 - 1 fits a signed 64-bit integer and is still
    // refused, and the twenty nines do not fit at all and must fail rather than wrap. "HTTPS" in
    // capitals shows that the scheme is matched without regard to case.
    const std::vector<Case> cases {
        { "a segment of a day", media + "#EXTINF:86400,\n0.ts\n", std::nullopt },
        { "a segment of 1e300 s", media + "#EXTINF:1e300,\n0.ts\n", av::kHlsErrorMalformed },
        { "a segment of inf s", media + "#EXTINF:inf,\n0.ts\n", av::kHlsErrorMalformed },
        { "a target duration of 1e9 s", "#EXTM3U\n#EXT-X-TARGETDURATION:1e9\n#EXTINF:6,\n0.ts\n", av::kHlsErrorMalformed },
        { "segments of 31 days", segments(31, "86400"), av::kHlsErrorTooLarge },
        { "100,000 segments", segments(100000, "1"), std::nullopt },
        { "100,001 segments", segments(100001, "1"), av::kHlsErrorTooLarge },
        { "the largest media sequence", media + "#EXT-X-MEDIA-SEQUENCE:281474976710656\n#EXTINF:6,\n0.ts\n", std::nullopt },
        { "a media sequence near 2^63", media + "#EXT-X-MEDIA-SEQUENCE:9223372036854775807\n#EXTINF:6,\n0.ts\n", av::kHlsErrorMalformed },
        { "a media sequence past 2^63", media + "#EXT-X-MEDIA-SEQUENCE:99999999999999999999\n#EXTINF:6,\n0.ts\n", av::kHlsErrorMalformed },
        { "a bandwidth past any network", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=9223372036854775807\na.m3u8\n", av::kHlsErrorMalformed },
        { "no segment", media + "#EXT-X-ENDLIST\n", av::kHlsErrorMalformed },
        { "no segment, live", media, av::kHlsErrorMalformed },
        { "only segments of 0 s", media + "#EXTINF:0,\n0.ts\n#EXTINF:0.000,\n1.ts\n#EXT-X-ENDLIST\n", av::kHlsErrorMalformed },
        { "an empty segment among others", media + "#EXTINF:0,\n0.ts\n#EXTINF:6,\n1.ts\n#EXT-X-ENDLIST\n", std::nullopt },
        { "an ftp segment", media + "#EXTINF:6,\nftp://cdn.test/0.ts\n", av::kHlsErrorBadURI },
        { "a data: segment", media + "#EXTINF:6,\ndata:video/mp2t;base64,R0c=\n", av::kHlsErrorBadURI },
        { "a file segment", media + "#EXTINF:6,\nfile:///etc/passwd\n", av::kHlsErrorBadURI },
        { "an https segment", media + "#EXTINF:6,\nHTTPS://cdn.test/0.ts\n", std::nullopt },
    };
    for (const auto& test : cases) {
        auto playlist = HlsPlaylist::parse(test.text, "http://cdn.test/a.m3u8");
        // A row without a code must read. It leaves the loop step here, because there is no error
        // to examine and *test.code below would have no value.
        if (!test.code) {
            EXPECT_TRUE(playlist.ok()) << test.name << ": " << playlist.error().localizedDescription();
            continue;
        }
        ASSERT_FALSE(playlist.ok()) << test.name;
        EXPECT_EQ(playlist.error().domain, av::kHlsErrorDomain) << test.name;
        EXPECT_EQ(playlist.error().code, *test.code) << test.name << ": " << playlist.error().localizedDescription();
    }
}

// Keys and byte ranges carry on from tag to tag: a key until the next EXT-X-KEY, a range without an
// offset from the end of the previous range of the same file, an EXT-X-MAP with the key before it.
TEST(HlsPlaylistTest, KeysAndByteRangesApplyToTheSegmentsAfterThem)
{
    // Traced in order: key 1 covers the map and the first segment, key 2 the second segment, and
    // METHOD=NONE leaves the third in the clear. EXT-X-BYTERANGE stands between EXTINF and the URI
    // and belongs to that URI alone.
    auto parsed = HlsPlaylist::parse("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:7\n"
                                     "#EXT-X-KEY:METHOD=AES-128,URI=\"k/1\",IV=0x0102\n"
                                     "#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"700\"\n"
                                     "#EXTINF:2,\n#EXT-X-BYTERANGE:1000@700\nall.mp4\n"
                                     "#EXT-X-KEY:METHOD=AES-128,URI=\"https://keys.test/2\"\n"
                                     "#EXTINF:2,\n#EXT-X-BYTERANGE:500\nall.mp4\n"
                                     "#EXT-X-KEY:METHOD=NONE\n"
                                     "#EXTINF:2,\nother.mp4\n#EXT-X-ENDLIST\n",
        "http://cdn.test/v/index.m3u8");
    ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
    const auto& segments = parsed.value().segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].initURI, "http://cdn.test/v/all.mp4");
    // The tag writes length then offset, while HlsByteRange holds offset then length. "700"
    // without an offset starts at 0 for a map, and "1000@700" becomes { 700, 1000 }.
    EXPECT_EQ(segments[0].initRange, (av::HlsByteRange { 0, 700 }));
    EXPECT_EQ(segments[0].range, (av::HlsByteRange { 700, 1000 }));
    // The first range ended at 700 + 1000 = 1700, and this one continues there because it names
    // the same all.mp4. The change of key between the two does not break the run.
    EXPECT_EQ(segments[1].range, (av::HlsByteRange { 1700, 500 }));
    // A segment without the tag is its whole file; the range before it is not carried over.
    EXPECT_FALSE(segments[2].range);
    // The keys are dereferenced below, so a missing one must stop the test here.
    ASSERT_TRUE(segments[0].key && segments[0].initKey && segments[1].key);
    EXPECT_EQ(segments[0].key->uri, "http://cdn.test/v/k/1");
    EXPECT_EQ(segments[1].key->uri, "https://keys.test/2");
    EXPECT_EQ(segments[1].initKey->uri, "http://cdn.test/v/k/1"); // the map's, from before it
    EXPECT_FALSE(segments[2].key);
    // IV=0x0102 has fewer digits than 16 bytes need, so it is filled with zeros on the left and
    // its bytes come last.
    const std::array<uint8_t, 16> tagIV { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2 };
    // Key 2 has no IV, so the segment's media sequence number takes its place as a big-endian
    // 16-byte value: the list starts at 7 and this is the second segment, hence 8.
    const std::array<uint8_t, 16> sequenceIV { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8 };
    EXPECT_EQ(segments[0].iv(), tagIV);
    EXPECT_EQ(segments[1].iv(), sequenceIV);
}

// What the player does not play is refused with an error that names it; broken tags are malformed.
// A gap is refused wherever it stands, also after segments.
TEST(HlsPlaylistTest, EncryptionMethodsTagsAndFormsThatAreNotPlayedAreRefusedByName)
{
    // A header that reads, so that with the good segment the loop adds after each tag, the tag
    // under test is the only thing to refuse.
    const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n";
    // Two codes keep apart what is well formed but not played and what is broken. The IV of 33
    // digits is one digit more than 16 bytes can hold, and a TIME-OFFSET of "+5" is refused for
    // its plus sign, although negative offsets are allowed.
    const struct {
        std::string tag;
        long code;
        std::string named; // in the description
    } cases[] = {
        { "#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"", av::kHlsErrorUnsupported, "SAMPLE-AES" },
        { "#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,URI=\"k\"", av::kHlsErrorUnsupported, "SAMPLE-AES-CTR" },
        { "#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"com.example.drm\"", av::kHlsErrorUnsupported, "com.example.drm" },
        { "#EXT-X-I-FRAMES-ONLY", av::kHlsErrorUnsupported, "I-FRAMES-ONLY" },
        // Tags that change what the segments are.
        { "#EXT-X-GAP", av::kHlsErrorUnsupported, "EXT-X-GAP" },
        { "#EXT-X-SKIP:SKIPPED-SEGMENTS=3", av::kHlsErrorUnsupported, "EXT-X-SKIP" },
        { "#EXT-X-DEFINE:NAME=\"host\",VALUE=\"cdn.test\"", av::kHlsErrorUnsupported, "EXT-X-DEFINE" },
        { "#EXT-X-IMAGES-ONLY", av::kHlsErrorUnsupported, "EXT-X-IMAGES-ONLY" },
        { "#EXT-X-TILES:RESOLUTION=320x180,LAYOUT=5x5,DURATION=1", av::kHlsErrorUnsupported, "EXT-X-TILES" },
        { "#EXT-X-START", av::kHlsErrorMalformed, "EXT-X-START" },
        { "#EXT-X-START:TIME-OFFSET=ten", av::kHlsErrorMalformed, "EXT-X-START" },
        { "#EXT-X-START:TIME-OFFSET=+5", av::kHlsErrorMalformed, "EXT-X-START" },
        { "#EXT-X-START:TIME-OFFSET=-1e12", av::kHlsErrorMalformed, "EXT-X-START" },
        { "#EXT-X-START:TIME-OFFSET=5,PRECISE=MAYBE", av::kHlsErrorMalformed, "PRECISE" },
        { "#EXT-X-KEY:METHOD=AES-128", av::kHlsErrorMalformed, "URI" },
        { "#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0xzz", av::kHlsErrorMalformed, "IV" },
        { "#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x" + std::string(33, '1'), av::kHlsErrorMalformed, "IV" },
        { "#EXT-X-KEY:URI=\"k\"", av::kHlsErrorMalformed, "METHOD" },
        { "#EXT-X-KEY:METHOD=AES-128,URI=\"ftp://k.test/k\"", av::kHlsErrorBadURI, "" },
        { "#EXT-X-BYTERANGE:0@0", av::kHlsErrorMalformed, "BYTERANGE" },
        { "#EXT-X-BYTERANGE:100", av::kHlsErrorMalformed, "BYTERANGE" }, // no offset, and no range before it
        { "#EXT-X-MAP:URI=\"i.mp4\",BYTERANGE=\"x@1\"", av::kHlsErrorMalformed, "BYTERANGE" },
    };
    for (const auto& c : cases) {
        auto parsed = HlsPlaylist::parse(media + c.tag + "\n#EXTINF:6,\n0.ts\n", "http://cdn.test/a.m3u8");
        ASSERT_FALSE(parsed.ok()) << c.tag;
        EXPECT_EQ(parsed.error().code, c.code) << c.tag << ": " << parsed.error().localizedDescription();
        // The description has to contain the name of what was refused. The row with an empty name
        // passes for whatever description it gets, since an empty string is found at position 0.
        EXPECT_NE(parsed.error().localizedDescription().find(c.named), std::string::npos) << parsed.error().localizedDescription();
    }
    // The first segment is complete before the gap appears, so a parser that looked for the tag
    // just ahead of the first segment would miss it.
    auto gapLater = HlsPlaylist::parse(media + "#EXTINF:6,\n0.ts\n#EXT-X-GAP\n#EXTINF:6,\n1.ts\n", "http://cdn.test/a.m3u8");
    ASSERT_FALSE(gapLater.ok());
    EXPECT_EQ(gapLater.error().code, av::kHlsErrorUnsupported);
    // A range without an offset after another file's.
    auto other = HlsPlaylist::parse(media + "#EXTINF:6,\n#EXT-X-BYTERANGE:100@0\na.ts\n#EXTINF:6,\n#EXT-X-BYTERANGE:100\nb.ts\n", "http://cdn.test/a.m3u8");
    // The range of a.ts ended at byte 100, but that says nothing about b.ts, so there is no offset
    // to count from and the playlist is refused instead of guessing 0.
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().code, av::kHlsErrorMalformed);
}

// A master's audio renditions belong to the variants that name their group; the one a variant plays
// is the group's DEFAULT, else its first AUTOSELECT, else its first; a rendition without URI is
// carried by the variant itself.
TEST(HlsPlaylistTest, AudioRenditionsAreLinkedToTheirVariants)
{
    // In groups a and b the rendition to be chosen is listed second, so taking the first entry
    // would fail. The last variant names a group that no EXT-X-MEDIA tag defines, and the master
    // still has to read.
    auto parsed = HlsPlaylist::parse("#EXTM3U\n"
                                     "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"English\",LANGUAGE=\"en\",AUTOSELECT=YES,URI=\"a/en.m3u8\"\n"
                                     "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"Main\",DEFAULT=YES,AUTOSELECT=YES,URI=\"a/main.m3u8\"\n"
                                     "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"b\",NAME=\"One\",URI=\"b/1.m3u8\"\n"
                                     "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"b\",NAME=\"Two\",AUTOSELECT=YES,URI=\"b/2.m3u8\"\n"
                                     "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"c\",NAME=\"Own\",DEFAULT=YES\n"
                                     "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"s\",NAME=\"Text\",URI=\"s.m3u8\"\n"
                                     "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\nv1.m3u8\n"
                                     "#EXT-X-STREAM-INF:BANDWIDTH=2,AUDIO=\"b\"\nv2.m3u8\n"
                                     "#EXT-X-STREAM-INF:BANDWIDTH=3,AUDIO=\"c\"\nv3.m3u8\n"
                                     "#EXT-X-STREAM-INF:BANDWIDTH=4\nv4.m3u8\n"
                                     "#EXT-X-STREAM-INF:BANDWIDTH=5,AUDIO=\"missing\"\nv5.m3u8\n",
        "http://cdn.test/m.m3u8");
    ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
    const auto& master = parsed.value();
    // Of the six EXT-X-MEDIA tags, the one of type SUBTITLES is not counted.
    EXPECT_EQ(master.audioRenditions().size(), 5u);
    const auto& variants = master.variants();
    ASSERT_EQ(variants.size(), 5u);
    EXPECT_EQ(variants[0].audioGroup, "a");
    // English comes first and is AUTOSELECT, but Main is DEFAULT and wins.
    EXPECT_EQ(master.audioRenditionFor(variants[0])->uri, "http://cdn.test/a/main.m3u8");
    // Group b has no DEFAULT, so Two, its one AUTOSELECT entry, goes before One.
    EXPECT_EQ(master.audioRenditionFor(variants[1])->name, "Two");
    // Group c does have a DEFAULT, but it has no URI and so gives no separate playlist to load.
    // The next variant gets the same answer for another reason: it names no group at all.
    EXPECT_FALSE(master.audioRenditionFor(variants[2]));
    EXPECT_FALSE(master.audioRenditionFor(variants[3]));
    // Tells apart two cases in which no rendition is found: naming no group is normal, while
    // naming one the master does not define is reported as lacking.
    EXPECT_FALSE(master.lacksAudioGroupOf(variants[3]));
    EXPECT_TRUE(master.lacksAudioGroupOf(variants[4]));
}

// EXT-X-START, in a media or a master playlist: where it places the start of playback, from the
// start or (negative) from the end, on the offset itself or on its segment's start, brought into
// the playlist. Tags that only add to the segments are skipped.
TEST(HlsPlaylistTest, TheStartTagPlacesTheStartAndTagsThatAddNothingAreSkipped)
{
    std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-SERVER-CONTROL:CAN-BLOCK-RELOAD=YES\n";
    for (int n = 0; n < 5; ++n) // 0, 6, 12, 18, 24 .. 30
        media += "#EXT-X-PROGRAM-DATE-TIME:2026-12-17T10:00:0" + std::to_string(n) + "Z\n#EXT-X-BITRATE:800\n#EXTINF:6,\n" + std::to_string(n) + ".ts\n";
    // A part and a preload hint follow the last whole segment. They are skipped, so the list stays
    // at five segments and 30 s, and offsets from the end count from 30.
    media += "#EXT-X-PART:DURATION=1,URI=\"5.0.ts\"\n#EXT-X-PRELOAD-HINT:TYPE=PART,URI=\"5.1.ts\"\n";
    // Each row gives the tag's attributes, the start as read (the offset with its sign, then
    // whether it is precise) and the position in seconds. For -9.5 the instant is 30 - 9.5 = 20.5:
    // precise keeps it, otherwise it moves back to 18, the start of the segment that covers 18 to
    // 24. The row with PRECISE first shows that the order of attributes does not matter.
    const struct {
        std::string tag;
        av::HlsStart start;
        double position;
    } cases[] = {
        { "TIME-OFFSET=14", { 14, false }, 12 },
        { "TIME-OFFSET=14,PRECISE=YES", { 14, true }, 14 },
        { "TIME-OFFSET=-9.5", { -9.5, false }, 18 },
        { "TIME-OFFSET=-9.5,PRECISE=YES", { -9.5, true }, 20.5 },
        { "TIME-OFFSET=-100,PRECISE=YES", { -100, true }, 0 }, // before the first segment: the first
        { "PRECISE=NO,TIME-OFFSET=30", { 30, false }, 24 }, // at the end: the last segment's start
        { "TIME-OFFSET=0", { 0, false }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The tag is put after all the segments, so it has to apply to the whole playlist and not
        // just to what follows it.
        auto parsed = HlsPlaylist::parse(media + "#EXT-X-START:" + c.tag + "\n", "http://cdn.test/a.m3u8");
        ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
        ASSERT_EQ(parsed.value().segments().size(), 5u);
        // Asserted because the next line dereferences start(), which is empty when no tag was
        // read.
        ASSERT_EQ(parsed.value().start(), c.start);
        EXPECT_DOUBLE_EQ(*parsed.value().startPosition(*parsed.value().start()), c.position);
    }
    // Without the tag the start is empty, which differs from the { 0, false } that TIME-OFFSET=0
    // gives above.
    auto plain = HlsPlaylist::parse(media, "http://cdn.test/a.m3u8");
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE(plain.value().start());
    // EXT-X-I-FRAME-STREAM-INF carries its URI as an attribute, so no URI line follows it. It must
    // neither count as a variant nor claim the next line, which leaves v.m3u8 as the single one.
    auto master = HlsPlaylist::parse("#EXTM3U\n#EXT-X-START:TIME-OFFSET=-12\n#EXT-X-SESSION-DATA:DATA-ID=\"a\",VALUE=\"b\"\n"
                                     "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=9,URI=\"i.m3u8\"\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n",
        "http://cdn.test/m.m3u8");
    ASSERT_TRUE(master.ok()) << master.error().localizedDescription();
    EXPECT_TRUE(master.value().isMaster());
    EXPECT_EQ(master.value().variants().size(), 1u);
    // The offset stays at -12 as written: a master has no segments, so there is no end to count
    // back from.
    EXPECT_EQ(master.value().start(), (av::HlsStart { -12, false }));
}

} // namespace
