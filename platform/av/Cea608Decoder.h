// Decodes line-21 closed captions (CEA-608), data channel 1 of field 1 (CC1): byte pairs in, the
// caption screen out, as a television's caption decoder keeps it.
//
// The screen is 15 rows of 32 columns. Captions are built in one of three styles, chosen by the
// stream's control codes:
// - pop-on (RCL): characters go to a memory that is not shown; EOC swaps it with the shown one;
// - roll-up (RU2, RU3, RU4): characters go to the bottom row of a window of 2 to 4 rows that are
//   shown; CR moves the window's rows up one and starts an empty bottom row;
// - paint-on (RDC): characters go straight to the shown memory.
// PACs place the cursor (row, indent); EDM and ENM erase the shown and the hidden memory; BS, DER
// and the tab offsets edit the row. Every byte carries odd parity: a control pair with a parity
// error is dropped, a character with one shows as a solid block. A control code (and a special or
// extended character) sent twice in a row, as streams send them for safety, acts once. The special
// and extended characters are mapped to UTF-8; an extended character replaces the character before
// it (streams send a plain stand-in first). Colours, italics and underlines are not kept (mid-row
// codes show as the space they take). Text mode (TR, RTD) and the other data channel's bytes are
// skipped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace av {

// One row that holds text on the shown screen.
struct CaptionRow {
    int row = 0; // 0 (top) ... 14 (bottom)
    int column = 0; // the first column written, 0 ... 31
    std::string text; // UTF-8, from that column to the last character written (spaces kept inside)

    bool operator==(const CaptionRow& other) const = default;
};

class Cea608Decoder {
public:
    static constexpr int kRows = 15;
    static constexpr int kColumns = 32;
    enum class Style { None, PopOn, RollUp, PaintOn };

    // A 7-bit code as sent: bit 7 set where needed for odd parity.
    static uint8_t withOddParity(uint8_t code)
    {
        code &= 0x7f;
        return __builtin_parity(code) ? code : static_cast<uint8_t>(code | 0x80);
    }

    // One byte pair as transmitted (parity bits included). Answers whether the shown screen changed.
    bool decode(uint8_t first, uint8_t second);
    // The cc_data of an ATSC A/53 user-data block (what FFmpeg hands over as AV_FRAME_DATA_A53_CC):
    // triples of a flags byte and a byte pair; the valid field-1 pairs are decoded, the rest
    // (field 2, DTVCC) skipped. Answers whether the shown screen changed.
    bool decodeA53(const uint8_t* data, size_t size);
    // Back to a blank screen and no style, as at power-on.
    void reset();

    // The shown rows with text, top to bottom.
    std::vector<CaptionRow> shownRows() const;
    // The shown rows' text, one row a line (for tests and traces).
    std::string shownText() const;
    Style style() const { return m_style; }

private:
    using Row = std::array<std::string, kColumns>; // one UTF-8 character a cell; empty: nothing there
    using Memory = std::array<Row, kRows>;

    void control(uint8_t first, uint8_t second);
    void miscellaneous(uint8_t code);
    void preambleAddress(uint8_t first, uint8_t second);
    void put(std::string_view character);
    void backspace();
    void carriageReturn();
    void startRollUp(int depth);
    Memory& target() { return m_style == Style::PopOn ? m_hidden : m_shown; }
    static void erase(Memory& memory);

    Memory m_shown;
    Memory m_hidden;
    Style m_style = Style::None;
    int m_row = kRows - 1;
    int m_column = 0;
    int m_rollUpDepth = 2;
    bool m_textMode = false; // TR or RTD: characters belong to the text service until a caption code
    int m_channel = 1; // the data channel the last control code named
    // The last pair when it was a control code, to drop its repetition.
    uint16_t m_lastControl = 0;
    bool m_changed = false;
};

} // namespace av
