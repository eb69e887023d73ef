// Feeds arbitrary bytes to the line-21 caption decoder, as a stream's A/53 user data would hand
// them: the screen it shows must stay within its 15 rows of 32 columns, in valid UTF-8, whatever
// the codes. Any crash, sanitizer report or escaping exception is a fault.
#include "platform/av/Cea608Decoder.h"
#include "platform/net/HttpResponse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void check(const av::Cea608Decoder& decoder)
{
    const auto rows = decoder.shownRows();
    if (rows.size() > static_cast<size_t>(av::Cea608Decoder::kRows))
        __builtin_trap();
    int previous = -1;
    for (const av::CaptionRow& row : rows) {
        // Rows top to bottom, each within the screen, at most 32 characters of up to 3 bytes.
        if (row.row <= previous || row.row >= av::Cea608Decoder::kRows || row.column < 0 || row.column >= av::Cea608Decoder::kColumns)
            __builtin_trap();
        if (row.text.empty() || row.text.size() > 3u * av::Cea608Decoder::kColumns || !net::isValidUtf8(row.text))
            __builtin_trap();
        previous = row.row;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as A/53 triples, then again as bare byte pairs into a decoder of their own.
    av::Cea608Decoder triples;
    for (size_t i = 0; i + 3 <= size; i += 3 * 8) {
        triples.decodeA53(data + i, std::min<size_t>(3 * 8, size - i));
        check(triples);
    }
    av::Cea608Decoder pairs;
    for (size_t i = 0; i + 2 <= size; i += 2) {
        pairs.decode(data[i], data[i + 1]);
        if (i % 64 == 0)
            check(pairs);
    }
    check(pairs);
    return 0;
}
