// The transport stream reader's own timed-metadata path, on a hand-made stream whose ID3 PES spans
// two transport packets: the tag must come out whole with its PES time, from the stream that the PMT
// declares as metadata (type 0x15) and from no other. Bytes that are no segment are errors.
#include "platform/av/ID3Tag.h"
#include "platform/av/SegmentReader.h"
#include "tools/local_services/HlsSegmentMaker.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kPmtPid = 0x1000;
constexpr int kMetadataPid = 0x102;
constexpr int kOtherPid = 0x103;

std::string transportPacket(int pid, bool unitStart, std::string payload, int& counter)
{
    std::string packet { char(0x47), char((unitStart ? 0x40 : 0) | (pid >> 8)), char(pid & 0xff), char(0x10 | (counter++ & 0x0f)) };
    payload.resize(184, char(0xff));
    return packet + payload;
}

std::string section(std::string body)
{
    // The CRC is not checked by the reader; four bytes stand in for it.
    const size_t length = body.size() - 3 + 4;
    body[1] = char(0xb0 | (length >> 8));
    body[2] = char(length & 0xff);
    return std::string(1, '\0') + body + "CRC!";
}

std::string pes(int64_t pts, const std::string& payload)
{
    const size_t length = 3 + 5 + payload.size();
    std::string out { 0, 0, 1, char(0xbd), char(length >> 8), char(length & 0xff), char(0x84), char(0x80), 5 };
    out += { char(0x21 | ((pts >> 29) & 0x0e)), char((pts >> 22) & 0xff), char(((pts >> 14) & 0xfe) | 1), char((pts >> 7) & 0xff), char(((pts << 1) & 0xfe) | 1) };
    return out + payload;
}

// PES bytes cut into transport packets of the PID.
std::string packetize(int pid, const std::string& bytes, int& counter)
{
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 184)
        out += transportPacket(pid, at == 0, bytes.substr(at, 184), counter);
    return out;
}

TEST(SegmentReaderTest, TimedMetadataOfTheDeclaredStreamComesOutWholeWithItsTime)
{
    int patCounter = 0, pmtCounter = 0, metadataCounter = 0, otherCounter = 0;
    const std::string pat = section({ 0x00, 0, 0, 0x00, 0x01, char(0xc1), 0, 0, 0x00, 0x01, char(0xe0 | (kPmtPid >> 8)), char(kPmtPid & 0xff) });
    const std::string pmt = section({ 0x02, 0, 0, 0x00, 0x01, char(0xc1), 0, 0, char(0xe1), 0x02, char(0xf0), 0x00,
        // the metadata stream, then a private data stream (type 0x06) that is not metadata
        0x15, char(0xe0 | (kMetadataPid >> 8)), char(kMetadataPid & 0xff), char(0xf0), 0x00, 0x06, char(0xe0 | (kOtherPid >> 8)), char(kOtherPid & 0xff),
        char(0xf0), 0x00 });
    const std::string tag = av::ID3Tag::encode({ av::ID3Tag::userText("", "QM3002_12"), av::ID3Tag::privateFrame("owner", std::string(300, 'p')) });
    const int64_t pts = 72 * 90000;

    std::string stream = transportPacket(0, true, pat, patCounter) + transportPacket(kPmtPid, true, pmt, pmtCounter);
    stream += packetize(kOtherPid, pes(pts, "not metadata"), otherCounter);
    stream += packetize(kMetadataPid, pes(pts, tag), metadataCounter);
    stream += packetize(kMetadataPid, pes(pts + 90000, "second"), metadataCounter);

    const auto metadata = av::readTimedMetadata(stream);
    ASSERT_EQ(metadata.size(), 2u);
    EXPECT_EQ(metadata[0].data, tag);
    EXPECT_DOUBLE_EQ(metadata[0].time, 72.0);
    EXPECT_EQ(metadata[1].data, "second");
    EXPECT_DOUBLE_EQ(metadata[1].time, 73.0);

    // A stream cut short gives the complete PES only, never part of one.
    EXPECT_EQ(av::readTimedMetadata(stream.substr(0, stream.size() - 100)).size(), 1u);
    EXPECT_EQ(av::readTimedMetadata(stream.substr(0, stream.size() - 188 - 100)).size(), 0u);
}

TEST(SegmentReaderTest, BytesThatAreNoSegmentAreErrors)
{
    for (const std::string& bytes : { std::string(), std::string("#EXTM3U\n"), std::string(188 * 4, '\x47') }) {
        auto segment = av::SegmentReader::read(bytes);
        ASSERT_FALSE(segment.ok()) << bytes.size();
        EXPECT_EQ(segment.error().domain, av::kSegmentErrorDomain);
    }
}

// One segment made as a transport stream, an MP4 and a fragmented MP4 (initialisation section and
// fragments put together, as the player does) reads to the same streams and times, the tag only from
// the transport stream. A file cut short or a fragment without its initialisation section is no whole
// file and no segment.
TEST(SegmentReaderTest, EachContainerReadsAlikeAndCutFilesAreNoWholeFiles)
{
    qmlocal::SegmentRecipe recipe;
    recipe.width = 64;
    recipe.height = 36;
    recipe.startTime = 12;
    recipe.duration = 2;
    recipe.id3Tag = av::ID3Tag::encode({ av::ID3Tag::userText("", "tag") });
    std::map<qmlocal::SegmentContainer, std::string> files;
    for (auto container : { qmlocal::SegmentContainer::TransportStream, qmlocal::SegmentContainer::MP4, qmlocal::SegmentContainer::FragmentedMP4 }) {
        recipe.container = container;
        auto made = qmlocal::makeSegment(recipe);
        ASSERT_TRUE(made.ok()) << made.error().localizedDescription();
        files[container] = std::move(made).value();
    }
    auto parts = qmlocal::fragmentedMP4Parts(files[qmlocal::SegmentContainer::FragmentedMP4]);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->initialisation + parts->fragments, files[qmlocal::SegmentContainer::FragmentedMP4]);

    for (const auto& [container, bytes] : files) {
        SCOPED_TRACE(static_cast<int>(container));
        EXPECT_TRUE(av::SegmentReader::looksLikeMediaFile(bytes));
        EXPECT_TRUE(av::SegmentReader::isWholeMediaFile(bytes));
        EXPECT_FALSE(av::SegmentReader::isWholeMediaFile(bytes.substr(0, bytes.size() - 100)));
        auto read = av::SegmentReader::read(bytes);
        ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
        const auto* video = read.value().firstStream(av::MediaKind::Video);
        ASSERT_TRUE(video && read.value().firstStream(av::MediaKind::Audio));
        EXPECT_EQ(video->width, 64);
        EXPECT_NEAR(read.value().endTime() - read.value().startTime(), 2, 0.1); // the sound may run a few frames on
        EXPECT_EQ(read.value().metadata().size(), container == qmlocal::SegmentContainer::TransportStream ? 1u : 0u);
    }
    EXPECT_FALSE(av::SegmentReader::read(parts->fragments).ok());
    EXPECT_FALSE(av::SegmentReader::looksLikeMediaFile("#EXTM3U\n"));
    EXPECT_FALSE(av::SegmentReader::isWholeMediaFile(std::string("\0\0\0\4ftyp", 8)));
}

// An MP4 whose boxes nest deeper, or hold more tracks, than a segment's do is refused before the
// demuxer sees it (thousands of them cost it seconds each time); a segment within the bounds reads.
TEST(SegmentReaderTest, AnMP4BeyondTheBoundsOfItsBoxesIsRefusedUnread)
{
    qmlocal::SegmentRecipe recipe;
    recipe.container = qmlocal::SegmentContainer::FragmentedMP4;
    recipe.width = 64;
    recipe.height = 36;
    recipe.duration = 1;
    auto made = qmlocal::makeSegment(recipe);
    ASSERT_TRUE(made.ok());
    const std::string& file = made.value();
    auto parts = qmlocal::fragmentedMP4Parts(file);
    ASSERT_TRUE(parts);
    auto box = [](const std::string& type, const std::string& body) {
        const size_t size = 8 + body.size();
        return std::string { char(size >> 24), char(size >> 16), char(size >> 8), char(size) } + type + body;
    };
    auto boxes = [&](const std::string& type, int count) {
        std::string all;
        for (int i = 0; i < count; ++i)
            all += box(type, "");
        return all;
    };
    const int most = av::SegmentReader::kMaximumTracks;
    const int deepest = av::SegmentReader::kMaximumBoxDepth;
    const std::string ftyp = box("ftyp", std::string("isom\0\0\0\1", 8));
    const struct {
        const char* name;
        std::string bytes;
        bool refused;
    } cases[] = {
        { "a thousand nested tracks before the real ones", qmlocal::withNestedBoxes(parts->initialisation, "trak", 1000) + parts->fragments, true },
        { "the same served whole in place of a segment", qmlocal::withNestedBoxes(file, "trak", 1000), true },
        { "user data nested past the depth", qmlocal::withNestedBoxes(file, "udta", deepest), true },
        { "user data nested to the depth", qmlocal::withNestedBoxes(file, "udta", deepest - 1), false },
        // At fixed depths, whatever the bound says: a segment's boxes nest five deep under "moov"
        // (trak/mdia/minf/stbl/stsd), so a few more are read and a few dozen are not. Seven nested
        // boxes (eight deep with the "moov" around them) are the most that is read; one more is not.
        { "user data nested 7 deep", qmlocal::withNestedBoxes(file, "udta", 7), false },
        { "user data nested 8 deep", qmlocal::withNestedBoxes(file, "udta", 8), true },
        { "user data nested 9 deep", qmlocal::withNestedBoxes(file, "udta", 9), true },
        { "user data nested 32 deep", qmlocal::withNestedBoxes(file, "udta", 32), true },
        { "user data nested 200 deep", qmlocal::withNestedBoxes(file, "udta", 200), true },
        { "one track too many, side by side", ftyp + box("moov", boxes("trak", most + 1)), true },
        { "as many tracks as there may be", ftyp + box("moov", boxes("trak", most)), false },
        { "a fragment of one track fragment too many", parts->initialisation + box("moof", boxes("traf", most + 1)), true },
        { "the file as made", file, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bound = av::SegmentReader::checkMP4Bounds(c.bytes);
        EXPECT_EQ(bound.has_value(), c.refused);
        auto read = av::SegmentReader::read(c.bytes);
        if (c.refused) {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().domain, av::kSegmentErrorDomain);
            EXPECT_EQ(read.error().code, av::kSegmentErrorTooComplex);
        } else if (!read.ok()) {
            // Within the bounds, what the demuxer makes of it: empty tracks are no media.
            EXPECT_NE(read.error().code, av::kSegmentErrorTooComplex) << read.error().localizedDescription();
            EXPECT_LT(c.bytes.size(), file.size());
        }
    }
}

} // namespace
