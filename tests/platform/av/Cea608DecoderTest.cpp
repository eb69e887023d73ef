// The line-21 caption decoder on byte sequences as a caption encoder sends them: the three styles,
// the editing codes, parity, doubled control codes, the character sets, the other channel and the
// text service, and A/53 triples.
#include "platform/av/Cea608Decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each code is the pair as one number, first byte high, without parity: feed() splits it and adds
// the parity bit, so RCL, 0x1420, goes out as 0x94 0x20.
constexpr uint16_t RCL = 0x1420, BS = 0x1421, DER = 0x1424, RU2 = 0x1425, RU3 = 0x1426, RDC = 0x1429, TR = 0x142a, EDM = 0x142c, CR = 0x142d,
                   ENM = 0x142e, EOC = 0x142f;
// Captions count rows from 1, but the decoder reports them from 0, so text placed by this code is
// expected at "14:0:".
constexpr uint16_t PAC15 = 0x1460; // row 15 (index 14), white, column 0
constexpr uint16_t PAC14 = 0x1440; // row 14 (index 13)
constexpr uint16_t PAC1 = 0x1140; // row 1 (index 0)
constexpr uint16_t PAC15Indent8 = 0x1474; // row 15, column 8
constexpr uint16_t TO2 = 0x1722;

// A step of a sequence: a control code (sent twice, as streams do, unless `once`), text (two
// characters a pair, the last padded), or a raw pair sent as it stands.
struct Step {
    // For a raw step these are the two bytes as sent, parity bits included; for a text step it
    // stays 0 and isn't read.
    uint16_t code = 0;
    std::string text;
    bool once = false;
    bool raw = false;
};
Step C(uint16_t code) { return { code, {}, false, false }; }
Step Once(uint16_t code) { return { code, {}, true, false }; }
Step T(std::string text) { return { 0, std::move(text), false, false }; }
// The shift gives an int, so the cast is needed: the braces would refuse the narrowing to
// uint16_t.
Step Raw(uint8_t first, uint8_t second) { return { static_cast<uint16_t>(first << 8 | second), {}, true, true }; }

// The decoder isn't reset here, so a test can feed a prefix and then go on with decode() calls of
// its own.
void feed(av::Cea608Decoder& decoder, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        // Tested first, because a raw step has no text and would otherwise be sent as a control
        // code, with the parity errors it carries put right.
        if (step.raw) {
            decoder.decode(step.code >> 8, step.code & 0xff);
        } else if (!step.text.empty()) {
            // "Hello" goes out as "He", "ll" and "o" with 0x80, a null with odd parity. The
            // padding ends each text on a whole pair, so the next control code starts a pair of
            // its own.
            for (size_t i = 0; i < step.text.size(); i += 2)
                decoder.decode(av::Cea608Decoder::withOddParity(step.text[i]), i + 1 < step.text.size() ? av::Cea608Decoder::withOddParity(step.text[i + 1]) : 0x80);
        } else {
            for (int i = 0; i < (step.once ? 1 : 2); ++i)
                decoder.decode(av::Cea608Decoder::withOddParity(step.code >> 8), av::Cea608Decoder::withOddParity(step.code & 0xff));
        }
    }
}

// "row:column:text" for each shown row, joined by " | ".
std::string describe(const av::Cea608Decoder& decoder)
{
    // Rows and columns count from 0, and a screen that shows nothing gives an empty string.
    std::string out;
    for (const auto& row : decoder.shownRows())
        out += (out.empty() ? "" : " | ") + std::to_string(row.row) + ":" + std::to_string(row.column) + ":" + row.text;
    return out;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string shown;
};

TEST(Cea608DecoderTest, SequencesShowWhatATelevisionShows)
{
    // Some results take a trace. In the repeated CR case the first CR lifts "A" to row 13, "x" is
    // typed and erased, and the second CR lifts "A" to row 12; row 13 is left empty and so isn't
    // listed. Two C(BS) steps send four codes but erase two characters, since each second one
    // counts as a repetition: "Paint" becomes "Pai". In the delete case "T" is written over the
    // "P", and DER clears from column 1 on.
    const std::vector<Case> cases {
        { "pop-on loads out of sight", { C(RCL), C(ENM), C(PAC15), T("Hello") }, "" },
        { "pop-on shows at the end of caption", { C(RCL), C(ENM), C(PAC15), T("Hello"), C(EOC) }, "14:0:Hello" },
        { "pop-on replaces the caption", { C(RCL), C(PAC15), T("One"), C(EOC), C(RCL), C(ENM), C(PAC15), T("Two"), C(EOC) }, "14:0:Two" },
        { "pop-on's two rows", { C(RCL), C(PAC14), T("Top row"), C(PAC15), T("Bottom"), C(EOC) }, "13:0:Top row | 14:0:Bottom" },
        { "a PAC indents", { C(RCL), C(PAC15Indent8), T("Eight"), C(EOC) }, "14:8:Eight" },
        { "a tab offset moves on", { C(RCL), C(PAC15), T("A"), C(TO2), T("B"), C(EOC) }, "14:0:A  B" },
        { "a mid-row code is a space", { C(RCL), C(PAC15), T("A"), C(0x1120), T("B"), C(EOC) }, "14:0:A B" },
        { "erase displayed memory", { C(RCL), C(PAC15), T("Gone"), C(EOC), C(EDM) }, "" },
        { "roll-up shows at once", { C(RU2), C(PAC15), T("Live") }, "14:0:Live" },
        { "roll-up keeps two rows", { C(RU2), C(PAC15), T("One"), C(CR), T("Two"), C(CR), T("Three") }, "13:0:Two | 14:0:Three" },
        { "roll-up keeps three rows", { C(RU3), C(PAC15), T("One"), C(CR), T("Two"), C(CR), T("Three") }, "12:0:One | 13:0:Two | 14:0:Three" },
        { "a doubled CR acts once", { C(RU3), C(PAC15), T("A"), C(CR), T("B") }, "13:0:A | 14:0:B" },
        { "a CR repeated after other bytes acts again", { C(RU3), C(PAC15), T("A"), Once(CR), T("x"), C(BS), Once(CR), T("B") }, "12:0:A | 14:0:B" },
        { "a PAC moves the roll-up window", { C(RU2), C(PAC15), T("Up"), C(CR), T("Go"), C(PAC1) }, "0:0:Up | 1:0:Go" },
        { "roll-up from pop-on starts empty", { C(RCL), C(PAC15), T("Old"), C(EOC), C(RU2), T("New") }, "14:0:New" },
        { "paint-on draws at once", { C(RDC), C(PAC15), T("Paint") }, "14:0:Paint" },
        { "backspace", { C(RDC), C(PAC15), T("Paint"), C(BS), C(BS) }, "14:0:Pai" },
        { "delete to end of row", { C(RDC), C(PAC15), T("Paint it"), C(PAC15), T("T"), C(DER) }, "14:0:T" },
        { "characters before any style are dropped", { C(PAC15), T("Lost") }, "" },
        { "basic set's own characters", { C(RDC), C(PAC15), T("\x2a\x5c\x5e\x5f\x60\x7b\x7c\x7d\x7e\x7f") }, "14:0:áéíóúç÷Ññ█" },
        { "special characters", { C(RDC), C(PAC15), C(0x1137), C(0x1130), C(0x1134), C(0x1138) }, "14:0:♪®™à" },
        { "an extended character replaces its stand-in", { C(RDC), C(PAC15), T("a-"), C(0x122d), T("b"), T("A"), C(0x1330) }, "14:0:a•bÄ" },
        { "the second channel is not shown", { C(RU2), C(PAC15), T("one"), C(0x1c2d), T("two"), C(0x1c20) }, "14:0:one" },
        { "back on channel one", { C(RU2), C(PAC15), T("one"), C(0x1c2d), T("two"), C(CR), T("three") }, "13:0:one | 14:0:three" },
        { "the text service is skipped", { C(RDC), C(PAC15), T("cap"), C(TR), T("text"), C(RDC), T("tion") }, "14:0:caption" },
        { "a control pair with a parity error is dropped",
            { C(RCL), C(PAC15), T("Hi"), Raw(0x14, 0x2f), Raw(0x94, 0xaf) /* EOC with a bad first byte, then a bad second */ }, "" },
        { "a character with a parity error is a block", { C(RDC), C(PAC15), Raw(0x48, 0xe9) /* 'H' with even parity, 'i' good */ }, "14:0:█i" },
        { "padding changes nothing", { C(RDC), C(PAC15), T("a"), Raw(0x80, 0x80), T("b") }, "14:0:ab" },
    };
    for (const Case& c : cases) {
        // A new decoder for each case, so that no style, cursor or last control code carries over
        // from the one before.
        av::Cea608Decoder decoder;
        feed(decoder, c.steps);
        EXPECT_EQ(describe(decoder), c.shown) << c.name;
    }
}

TEST(Cea608DecoderTest, AnswersWhetherTheShownScreenChanged)
{
    av::Cea608Decoder decoder;
    feed(decoder, { C(RCL), C(PAC15) });
    // decode() is called directly from here on, because feed() drops its answer.
    EXPECT_FALSE(decoder.decode(av::Cea608Decoder::withOddParity('H'), av::Cea608Decoder::withOddParity('i'))) << "loading out of sight";
    EXPECT_TRUE(decoder.decode(av::Cea608Decoder::withOddParity(0x14), av::Cea608Decoder::withOddParity(0x2f))) << "EOC";
    // If the repetition were acted on, it would swap the two memories again and take "Hi" off the
    // screen.
    EXPECT_FALSE(decoder.decode(av::Cea608Decoder::withOddParity(0x14), av::Cea608Decoder::withOddParity(0x2f))) << "its repetition";
    EXPECT_EQ(decoder.shownText(), "Hi");
    EXPECT_EQ(decoder.style(), av::Cea608Decoder::Style::PopOn);

    decoder.reset();
    EXPECT_EQ(decoder.shownText(), "");
    EXPECT_EQ(decoder.style(), av::Cea608Decoder::Style::None);
}

TEST(Cea608DecoderTest, A53TriplesDecodeTheValidFieldOnePairsOnly)
{
    // Both bytes get good parity, so a triple that is passed over is passed over for its flags
    // alone.
    auto triple = [](uint8_t flags, uint8_t a, uint8_t b) { return std::vector<uint8_t> { flags, av::Cea608Decoder::withOddParity(a), av::Cea608Decoder::withOddParity(b) }; };
    std::vector<uint8_t> data;
    // In the flags, 0x04 marks the pair as valid and the low two bits give its type: 0xfc is valid
    // with type 0, 0xf8 has the valid bit clear, and 0xfd and 0xfe are types 1 and 2. Had field 2
    // been decoded as well, the text would read "Okf2".
    for (const auto& t : { triple(0xfc, 0x14, 0x29), triple(0xfc, 0x14, 0x29), triple(0xfc, 0x14, 0x60), triple(0xfc, 0x14, 0x60),
             triple(0xfc, 'O', 'k'), triple(0xfd, 'f', '2'), /* field 2 */ triple(0xf8, 'n', 'o'), /* not valid */ triple(0xfe, 'd', 't') /* DTVCC */ })
        data.insert(data.end(), t.begin(), t.end());
    // Eight triples make 24 bytes, so the size passed is 25 and the last byte has no pair to go
    // with it.
    data.push_back(0xfc); // a partial triple at the end is left
    av::Cea608Decoder decoder;
    // True for the call as a whole: "Ok" changed the screen, though the triples after it did not.
    EXPECT_TRUE(decoder.decodeA53(data.data(), data.size()));
    EXPECT_EQ(decoder.shownText(), "Ok");
}

} // namespace
