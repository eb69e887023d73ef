#include "platform/av/Cea608Decoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace av {

namespace {

constexpr std::string_view kSolidBlock = "\u2588";

bool hasOddParity(uint8_t byte)
{
    return __builtin_parity(byte) == 1;
}

// The basic characters: ASCII but for ten codes.
std::string_view basicCharacter(uint8_t code, std::string& ascii)
{
    switch (code) {
    case 0x2a: return "\u00e1"; // á
    case 0x5c: return "\u00e9"; // é
    case 0x5e: return "\u00ed"; // í
    case 0x5f: return "\u00f3"; // ó
    case 0x60: return "\u00fa"; // ú
    case 0x7b: return "\u00e7"; // ç
    case 0x7c: return "\u00f7"; // ÷
    case 0x7d: return "\u00d1"; // Ñ
    case 0x7e: return "\u00f1"; // ñ
    case 0x7f: return kSolidBlock;
    default:
        ascii.assign(1, static_cast<char>(code));
        return ascii;
    }
}

// Second bytes 0x30 ... 0x3f after 0x11.
constexpr std::array<std::string_view, 16> kSpecialCharacters { "\u00ae", "\u00b0", "\u00bd", "\u00bf", "\u2122", "\u00a2", "\u00a3", "\u266a", "\u00e0",
    "\u00a0" /* transparent space */, "\u00e8", "\u00e2", "\u00ea", "\u00ee", "\u00f4", "\u00fb" };

// Second bytes 0x20 ... 0x3f after 0x12 (Spanish, French, misc.) and after 0x13 (Portuguese, German,
// Danish).
constexpr std::array<std::string_view, 32> kExtendedCharacters12 { "\u00c1", "\u00c9", "\u00d3", "\u00da", "\u00dc", "\u00fc", "\u2018", "\u00a1", "*",
    "\u2019", "\u2014", "\u00a9", "\u2120", "\u2022", "\u201c", "\u201d", "\u00c0", "\u00c2", "\u00c7", "\u00c8", "\u00ca", "\u00cb", "\u00eb", "\u00ce",
    "\u00cf", "\u00ef", "\u00d4", "\u00d9", "\u00f9", "\u00db", "\u00ab", "\u00bb" };
constexpr std::array<std::string_view, 32> kExtendedCharacters13 { "\u00c3", "\u00e3", "\u00cd", "\u00cc", "\u00ec", "\u00d2", "\u00f2", "\u00d5", "\u00f5",
    "{", "}", "\\", "^", "_", "|", "~", "\u00c4", "\u00e4", "\u00d6", "\u00f6", "\u00df", "\u00a5", "\u00a4", "\u2502", "\u00c5", "\u00e5", "\u00d8", "\u00f8",
    "\u250c", "\u2510", "\u2514", "\u2518" };

// The row (0 ... 14) a PAC names, by the low three bits of its first byte and bit 5 of its second;
// -1: no row.
constexpr std::array<int, 16> kPreambleRows { 10, -1, 0, 1, 2, 3, 11, 12, 13, 14, 4, 5, 6, 7, 8, 9 };

bool isBlank(const std::string& cell)
{
    return cell.empty() || cell == " " || cell == kSpecialCharacters[9];
}

} // namespace

bool Cea608Decoder::decode(uint8_t first, uint8_t second)
{
    m_changed = false;
    const uint8_t hi = first & 0x7f;
    const uint8_t lo = second & 0x7f;
    if (hi == 0 && lo == 0)
        return false; // padding
    if (hi >= 0x10 && hi <= 0x1f) {
        if (!hasOddParity(first) || !hasOddParity(second) || lo < 0x20)
            return false;
        const uint16_t code = static_cast<uint16_t>(hi << 8 | lo);
        if (code == m_lastControl) {
            m_lastControl = 0;
            return false;
        }
        m_lastControl = code;
        m_channel = (hi & 0x08) ? 2 : 1;
        if (m_channel == 1)
            control(hi, lo);
        return m_changed;
    }
    m_lastControl = 0;
    if (hi < 0x20)
        return false; // not caption data of field 1
    std::string ascii;
    put(hasOddParity(first) ? basicCharacter(hi, ascii) : kSolidBlock);
    if (lo >= 0x20)
        put(hasOddParity(second) ? basicCharacter(lo, ascii) : kSolidBlock);
    return m_changed;
}

bool Cea608Decoder::decodeA53(const uint8_t* data, size_t size)
{
    bool changed = false;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        const bool valid = data[i] & 0x04;
        const int type = data[i] & 0x03;
        if (valid && type == 0)
            changed = decode(data[i + 1], data[i + 2]) || changed;
    }
    return changed;
}

void Cea608Decoder::reset()
{
    *this = Cea608Decoder();
}

void Cea608Decoder::control(uint8_t first, uint8_t second)
{
    const uint8_t hi = first & ~0x08; // channel 1's codes
    if (second >= 0x40) {
        preambleAddress(hi, second);
        return;
    }
    if (hi == 0x11 && second < 0x30) {
        put(" "); // a mid-row code takes a space
    } else if (hi == 0x11) {
        put(kSpecialCharacters[second - 0x30]);
    } else if (hi == 0x12 || hi == 0x13) {
        if (m_style == Style::None || m_textMode)
            return;
        backspace();
        put((hi == 0x12 ? kExtendedCharacters12 : kExtendedCharacters13)[second - 0x20]);
    } else if ((hi == 0x14 || hi == 0x15) && second < 0x30) {
        miscellaneous(second);
    } else if (hi == 0x17 && second >= 0x21 && second <= 0x23) {
        if (!m_textMode)
            m_column = std::min(kColumns - 1, m_column + (second - 0x20));
    }
    // Anything else (background attributes, the other font codes) changes nothing shown here.
}

void Cea608Decoder::miscellaneous(uint8_t code)
{
    switch (code) {
    case 0x20: // RCL: resume caption loading
        m_style = Style::PopOn;
        m_textMode = false;
        break;
    case 0x21: // BS
        if (!m_textMode)
            backspace();
        break;
    case 0x24: // DER: delete to the end of the row
        if (!m_textMode && m_style != Style::None) {
            for (int c = m_column; c < kColumns; ++c)
                target()[m_row][c].clear();
            m_changed = m_style != Style::PopOn;
        }
        break;
    case 0x25:
    case 0x26:
    case 0x27: // RU2, RU3, RU4
        m_textMode = false;
        startRollUp(code - 0x23);
        break;
    case 0x29: // RDC: resume direct captioning
        m_style = Style::PaintOn;
        m_textMode = false;
        break;
    case 0x2a: // TR: text restart
    case 0x2b: // RTD: resume text display
        m_textMode = true;
        break;
    case 0x2c: // EDM: erase the shown memory
        erase(m_shown);
        m_changed = true;
        break;
    case 0x2d: // CR
        if (!m_textMode && m_style == Style::RollUp)
            carriageReturn();
        break;
    case 0x2e: // ENM: erase the hidden memory
        erase(m_hidden);
        break;
    case 0x2f: // EOC: end of caption, the hidden memory shows
        std::swap(m_shown, m_hidden);
        m_style = Style::PopOn;
        m_textMode = false;
        m_changed = true;
        break;
    default: // AOF, AON, FON: nothing to do
        break;
    }
}

void Cea608Decoder::preambleAddress(uint8_t first, uint8_t second)
{
    const int row = kPreambleRows[((first & 0x07) << 1) | ((second & 0x20) >> 5)];
    if (row < 0 || m_textMode)
        return;
    if (m_style == Style::RollUp) {
        // The window moves to its new base row with its text, and never reaches above the top.
        const int base = std::max(row, m_rollUpDepth - 1);
        if (base != m_row) {
            Memory moved;
            for (int i = 0; i < m_rollUpDepth; ++i)
                moved[base - i] = std::move(m_shown[m_row - i]);
            m_shown = std::move(moved);
            m_changed = true;
        }
        m_row = base;
    } else {
        m_row = row;
    }
    // Bit 4: an indent of 4 columns a step; else a colour, at the start of the row.
    m_column = (second & 0x10) ? ((second & 0x0e) >> 1) * 4 : 0;
}

void Cea608Decoder::put(std::string_view character)
{
    if (m_style == Style::None || m_textMode || m_channel != 1)
        return;
    target()[m_row][m_column] = std::string(character);
    if (m_column < kColumns - 1)
        ++m_column;
    if (m_style != Style::PopOn)
        m_changed = true;
}

void Cea608Decoder::backspace()
{
    if (m_style == Style::None || m_column == 0)
        return;
    --m_column;
    target()[m_row][m_column].clear();
    if (m_style != Style::PopOn)
        m_changed = true;
}

void Cea608Decoder::carriageReturn()
{
    const int top = m_row - m_rollUpDepth + 1;
    for (int r = std::max(0, top); r < m_row; ++r)
        m_shown[r] = std::move(m_shown[r + 1]);
    m_shown[m_row] = Row();
    m_column = 0;
    m_changed = true;
}

void Cea608Decoder::startRollUp(int depth)
{
    if (m_style != Style::RollUp) {
        // From another style the screen starts empty, the cursor at the bottom row's start.
        erase(m_shown);
        erase(m_hidden);
        m_style = Style::RollUp;
        m_row = kRows - 1;
        m_column = 0;
        m_changed = true;
    }
    m_rollUpDepth = depth;
    if (m_row < depth - 1)
        m_row = depth - 1;
    // Rows above a smaller window go.
    for (int r = 0; r <= m_row - depth; ++r) {
        if (std::any_of(m_shown[r].begin(), m_shown[r].end(), [](const std::string& cell) { return !cell.empty(); })) {
            m_shown[r] = Row();
            m_changed = true;
        }
    }
}

void Cea608Decoder::erase(Memory& memory)
{
    for (Row& row : memory)
        row = Row();
}

std::vector<CaptionRow> Cea608Decoder::shownRows() const
{
    std::vector<CaptionRow> rows;
    for (int r = 0; r < kRows; ++r) {
        const Row& cells = m_shown[r];
        int first = 0;
        int last = kColumns - 1;
        while (first < kColumns && cells[first].empty())
            ++first;
        while (last >= first && cells[last].empty())
            --last;
        if (std::all_of(cells.begin() + first, cells.begin() + last + 1, isBlank))
            continue;
        CaptionRow row { r, first, {} };
        for (int c = first; c <= last; ++c)
            row.text += cells[c].empty() ? std::string(" ") : cells[c];
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Cea608Decoder::shownText() const
{
    std::string text;
    for (const CaptionRow& row : shownRows()) {
        if (!text.empty())
            text += '\n';
        text += row.text;
    }
    return text;
}

} // namespace av
