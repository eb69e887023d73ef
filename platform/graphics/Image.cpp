#include "platform/graphics/Image.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/PangoSupport.h"
#include "platform/graphics/PixelMemory.h"

#include <cairo.h>
#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace gfx {

namespace {

fnd::Error imageError(ImageErrorCode code, std::string description)
{
    return fnd::Error::withDescription(kImageErrorDomain, code, description);
}

bool hasPrefix(std::string_view data, std::string_view prefix)
{
    return data.size() >= prefix.size() && data.substr(0, prefix.size()) == prefix;
}

// How the data of each format begins: the format is told by its first bytes.
constexpr std::string_view kPNGSignature = "\x89PNG\r\n\x1a\n";
constexpr std::string_view kJPEGSignature = "\xFF\xD8\xFF";

// --- PNG, through libpng ---

// libpng's error handler for a state with a `message`: keeps the message and leaves through the
// setjmp of the call in progress. Warnings (slightly damaged data that still decodes) are dropped.
template <typename State>
[[noreturn]] void pngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<State*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) { }

// libpng's reader over the bytes of a state with `data`, `size` and `offset`.
template <typename State>
void pngReadFrom(png_structp png, png_bytep out, png_size_t length)
{
    auto* state = static_cast<State*>(png_get_io_ptr(png));
    if (state->size - state->offset < length)
        png_error(png, "the data ends early");
    std::memcpy(out, state->data + state->offset, length);
    state->offset += length;
}

// cairo's layouts of a pixel: one native word, alpha in its top byte and the colours premultiplied
// by it (ARGB32), or opaque (RGB24), rounded as cairo's own PNG reader rounds them.
int multipliedByAlpha(int alpha, int colour)
{
    const int product = alpha * colour + 0x80;
    return (product + (product >> 8)) >> 8;
}

std::uint32_t opaqueWord(const unsigned char* rgb)
{
    return 0xFF000000u | std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
}

std::uint32_t premultipliedWord(const unsigned char* rgba)
{
    const int alpha = rgba[3];
    if (alpha == 0xFF)
        return opaqueWord(rgba);
    if (alpha == 0)
        return 0;
    return std::uint32_t(alpha) << 24 | std::uint32_t(multipliedByAlpha(alpha, rgba[0])) << 16
        | std::uint32_t(multipliedByAlpha(alpha, rgba[1])) << 8 | std::uint32_t(multipliedByAlpha(alpha, rgba[2]));
}

// libpng's rows of four bytes (red, green, blue, alpha or filler), laid out in place.
void premultiplyRow(png_structp, png_row_infop row, png_bytep data)
{
    for (png_size_t i = 0; i < row->rowbytes; i += 4) {
        const std::uint32_t word = premultipliedWord(data + i);
        std::memcpy(data + i, &word, sizeof word);
    }
}

void opaqueRow(png_structp, png_row_infop row, png_bytep data)
{
    for (png_size_t i = 0; i < row->rowbytes; i += 4) {
        const std::uint32_t word = opaqueWord(data + i);
        std::memcpy(data + i, &word, sizeof word);
    }
}

// --- PNG of the common kind, inflated by libdeflate ---
// Pictures of 8 bits a sample, RGB or RGBA, not interlaced and without a transparent colour (all
// that the application ships and its services send) are read here: the chunks walked and each
// one's CRC checked, the compressed rows inflated at once by libdeflate (several times faster than
// zlib under libpng: the flare's 16 frames in 4 ms instead of 30), unfiltered and laid out as
// cairo's reader lays them out. Any other kind, and anything damaged or out of order, goes to
// libpng, whose answer stands.

std::uint32_t bigEndianWord(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

struct PlainPNG {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool alpha = false;
    std::vector<std::string_view> compressed; // the IDAT chunks' data, in order
};

// The PNG data's picture when it is of the common kind and its chunks are whole, in order and
// unchanged: the header first, the pixels' chunks one after another, the end chunk last (what
// follows it is not read, as libpng does not read it).
std::optional<PlainPNG> plainPNG(std::string_view data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    PlainPNG png;
    bool header = false, pixelsEnded = false;
    for (size_t at = kPNGSignature.size();;) {
        if (data.size() - at < 12)
            return std::nullopt;
        const std::uint32_t length = bigEndianWord(bytes + at);
        if (length > 0x7FFFFFFFu || data.size() - at - 12 < length)
            return std::nullopt;
        const unsigned char* type = bytes + at + 4;
        const unsigned char* body = type + 4;
        if (libdeflate_crc32(0, type, length + 4) != bigEndianWord(body + length))
            return std::nullopt;
        for (int i = 0; i < 4; ++i) {
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return std::nullopt;
        }
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        if (!header) {
            if (name != "IHDR" || length != 13)
                return std::nullopt;
            png.width = bigEndianWord(body);
            png.height = bigEndianWord(body + 4);
            const int depth = body[8], colourType = body[9];
            constexpr std::uint32_t kLargestSide = 32767; // cairo's image surfaces end there
            if (png.width == 0 || png.height == 0 || png.width > kLargestSide || png.height > kLargestSide || depth != 8
                || (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return std::nullopt;
            png.alpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA;
            header = true;
        } else if (name == "IDAT") {
            if (pixelsEnded)
                return std::nullopt;
            png.compressed.emplace_back(reinterpret_cast<const char*>(body), length);
        } else if (name == "IEND") {
            if (length != 0 || png.compressed.empty())
                return std::nullopt;
            return png;
        } else {
            pixelsEnded = !png.compressed.empty();
            // A second header, a transparent colour, a palette after the pixels or a critical chunk
            // of another kind: libpng decides.
            if (name == "IHDR" || name == "tRNS" || (name == "PLTE" && pixelsEnded) || (!(type[0] & 0x20) && name != "PLTE"))
                return std::nullopt;
        }
        at += 12 + size_t(length);
    }
}

// The picture's rows inflated into `rows` (each its filter's byte, then the row); false when the
// compressed data does not give exactly that.
bool inflatePlainPNG(const PlainPNG& png, unsigned char* rows, size_t rowsSize)
{
    std::string joined;
    std::string_view compressed = png.compressed.front();
    if (png.compressed.size() > 1) {
        for (auto part : png.compressed)
            joined.append(part);
        compressed = joined;
    }
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor)
        return false;
    size_t read = 0, written = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor, compressed.data(), compressed.size(), rows, rowsSize, &read, &written);
    libdeflate_free_decompressor(decompressor);
    if (result != LIBDEFLATE_SUCCESS || read != compressed.size() || written != rowsSize)
        return false;
    return true;
}

size_t plainRowBytes(const PlainPNG& png)
{
    return size_t(png.width) * (png.alpha ? 4 : 3);
}

// Inflated whole, a picture takes its rows' size in memory at once: a larger one (only ever a
// hostile or broken one here) is read by libpng a row at a time.
constexpr size_t kLargestInflatedBytes = 64 * 1024 * 1024;

bool inflatesWithinBounds(const PlainPNG& png)
{
    return (plainRowBytes(png) + 1) * png.height <= kLargestInflatedBytes;
}

// Whether the data is a whole picture of the common kind: its rows inflate and name known filters.
bool plainPNGDecodes(std::string_view data)
{
    auto png = plainPNG(data);
    if (!png || !inflatesWithinBounds(*png))
        return false;
    // On the heap, where the memory stays for the next check (a region of the pixel pool would hold
    // it in 2 MiB pages).
    const size_t stride = plainRowBytes(*png) + 1;
    std::unique_ptr<unsigned char[]> rows(new (std::nothrow) unsigned char[stride * png->height]);
    if (!rows || !inflatePlainPNG(*png, rows.get(), stride * png->height))
        return false;
    for (std::uint32_t y = 0; y < png->height; ++y) {
        if (rows[stride * y] > 4)
            return false;
    }
    return true;
}

// Undoes a row's filter in place, from the row above it (already undone; null for the first).
bool unfilterRow(unsigned char filter, unsigned char* row, const unsigned char* above, size_t length, size_t pixelBytes)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = pixelBytes; i < length; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - pixelBytes]);
        return true;
    case 2:
        if (above) {
            for (size_t i = 0; i < length; ++i)
                row[i] = static_cast<unsigned char>(row[i] + above[i]);
        }
        return true;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int up = above ? above[i] : 0;
            row[i] = static_cast<unsigned char>(row[i] + ((left + up) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= pixelBytes ? above[i - pixelBytes] : 0;
            const int estimate = left + up - upLeft;
            const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
            const int predicted = toLeft <= toUp && toLeft <= toUpLeft ? left : (toUp <= toUpLeft ? up : upLeft);
            row[i] = static_cast<unsigned char>(row[i] + predicted);
        }
        return true;
    default:
        return false;
    }
}

// A surface of the pixel pool holding the picture, or null when its data is not what it should be.
// The rows are inflated into the surface's own memory, at its end when they take less room than the
// laid-out rows (RGB: three bytes a pixel against four) and at its start when more (RGBA: the
// filter's byte), so that laying out row y, top to bottom, never reaches rows below it still to be
// read; each row is unfiltered in a copy of its own, which the next row reads as the row above.
cairo_surface_t* decodePlainPNG(const PlainPNG& png)
{
    const size_t rowBytes = plainRowBytes(png), packedStride = rowBytes + 1, pixelBytes = png.alpha ? 4 : 3;
    const size_t inflated = packedStride * png.height;
    const int width = static_cast<int>(png.width), height = static_cast<int>(png.height);
    cairo_surface_t* surface = createImageSurfaceForDecoding(png.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height, inflated);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface)), laidOut = stride * png.height;
    unsigned char* packed = pixels + (laidOut > inflated ? laidOut - inflated : 0);
    if (!inflatePlainPNG(png, packed, inflated)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    std::vector<unsigned char> row(rowBytes), above(rowBytes);
    for (std::uint32_t y = 0; y < png.height; ++y) {
        const unsigned char* source = packed + packedStride * y;
        std::memcpy(row.data(), source + 1, rowBytes);
        if (!unfilterRow(source[0], row.data(), y > 0 ? above.data() : nullptr, rowBytes, pixelBytes)) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        auto* words = reinterpret_cast<std::uint32_t*>(pixels + stride * y);
        const unsigned char* pixel = row.data();
        if (png.alpha) {
            for (std::uint32_t x = 0; x < png.width; ++x, pixel += 4)
                words[x] = premultipliedWord(pixel);
        } else {
            for (std::uint32_t x = 0; x < png.width; ++x, pixel += 3)
                words[x] = opaqueWord(pixel);
        }
        row.swap(above);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// PNG data read through libpng as cairo's reader reads it. Decoding (`keep`): palettes and grey to
// RGB, transparency to alpha, 16 bits a sample to 8, then ARGB32 when the picture has alpha and RGB24
// when not, into a surface from the pixel pool (`surface` on success), without keeping a copy of the
// PNG bytes on the surface as cairo's reader does. Checking (not `keep`): libpng runs over all of it
// (the header, every row of every pass, the chunks up to the end), each row read over the last in
// `row`, and nothing is kept. Only plain C data lives between setjmp and longjmp.
struct PNGReadState {
    const unsigned char* data;
    size_t size;
    size_t offset;
    bool keep;
    cairo_surface_t* surface;
    png_bytep* rows;
    unsigned char* row;
    char message[200];
};

bool readPNG(PNGReadState& state)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, pngError<PNGReadState>, pngWarning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        std::free(state.rows);
        state.rows = nullptr;
        std::free(state.row);
        state.row = nullptr;
        if (state.surface)
            cairo_surface_destroy(state.surface);
        state.surface = nullptr;
        if (!info)
            std::snprintf(state.message, sizeof state.message, "out of memory");
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); // clears `info`
        return false;
    }
    png_set_read_fn(png, &state, pngReadFrom<PNGReadState>);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    constexpr png_uint_32 kLargestSide = 32767; // cairo's image surfaces end there
    if (width > kLargestSide || height > kLargestSide)
        png_error(png, "the image is too large");
    if (!state.keep) {
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        state.row = static_cast<unsigned char*>(std::malloc(png_get_rowbytes(png, info)));
        if (!state.row)
            png_error(png, "out of memory");
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, state.row, nullptr);
        }
        png_read_end(png, info);
        std::free(state.row);
        state.row = nullptr;
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (depth < 8)
        png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (depth != 8 || (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA))
        png_error(png, "the pixels are in an unexpected layout");
    const bool alpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_read_user_transform_fn(png, alpha ? premultiplyRow : opaqueRow);
    state.surface = createImageSurface(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(state.surface) != CAIRO_STATUS_SUCCESS)
        png_error(png, "out of memory");
    state.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!state.rows)
        png_error(png, "out of memory");
    cairo_surface_flush(state.surface);
    unsigned char* pixels = cairo_image_surface_get_data(state.surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(state.surface));
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = pixels + stride * y;
    png_read_image(png, state.rows);
    png_read_end(png, info);
    cairo_surface_mark_dirty(state.surface);
    std::free(state.rows);
    state.rows = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// --- The bound on a PNG's compressed rows ---
// libpng inflates all of the compressed data once the last row is read, however much more there is
// than the rows need: 4 MB can inflate to 4 GiB, seconds of work for a picture of 64 x 64. Before
// libpng reads a picture, its rows are inflated here (a small window at a time, nothing kept) up to
// the size its header gives them, and a picture whose data goes on beyond that is refused.

// The bytes the rows of a picture inflate to: for each row (of each pass when interlaced) its
// filter's byte and its samples. Nothing for a header that libpng will refuse itself.
std::optional<std::uint64_t> inflatedRowsBytes(std::uint32_t width, std::uint32_t height, int depth, int colourType, int interlace)
{
    int channels = 0;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: channels = 1; break;
    case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: return std::nullopt;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return std::nullopt;
    const std::uint64_t bitsPerPixel = std::uint64_t(channels) * std::uint64_t(depth);
    auto passBytes = [&](std::uint64_t passWidth, std::uint64_t passHeight) -> std::uint64_t {
        if (passWidth == 0 || passHeight == 0)
            return 0; // an empty pass has no rows at all
        return passHeight * (1 + (passWidth * bitsPerPixel + 7) / 8);
    };
    if (interlace == PNG_INTERLACE_NONE)
        return passBytes(width, height);
    if (interlace != PNG_INTERLACE_ADAM7)
        return std::nullopt;
    struct Pass {
        std::uint32_t x, y, dx, dy;
    };
    constexpr Pass kAdam7[] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    std::uint64_t total = 0;
    for (const auto& pass : kAdam7) {
        const std::uint64_t passWidth = width > pass.x ? (width - pass.x + pass.dx - 1) / pass.dx : 0;
        const std::uint64_t passHeight = height > pass.y ? (height - pass.y + pass.dy - 1) / pass.dy : 0;
        total += passBytes(passWidth, passHeight);
    }
    return total;
}

// The error of PNG data whose compressed rows inflate to more than its header's size; nothing for
// any other (damaged data, a stream that ends early: libpng says what is wrong). Inflating stops
// as soon as the size is passed.
std::optional<fnd::Error> excessDataError(std::string_view data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    size_t at = kPNGSignature.size();
    if (data.size() < at + 8 + 13 || data.substr(at + 4, 4) != "IHDR" || bigEndianWord(bytes + at) != 13)
        return std::nullopt;
    const unsigned char* header = bytes + at + 8;
    const std::uint32_t width = bigEndianWord(header), height = bigEndianWord(header + 4);
    const auto expected = inflatedRowsBytes(width, height, header[8], header[9], header[12]);
    if (!expected)
        return std::nullopt;

    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    std::vector<unsigned char> window(64 * 1024);
    std::uint64_t inflated = 0;
    bool excess = false, ended = false;
    // (A chunk's body may reach the data's end with no CRC after it: `at` then lies past the end.)
    while (!excess && !ended && at + 8 <= data.size()) {
        const std::uint32_t length = bigEndianWord(bytes + at);
        const std::string_view type = data.substr(at + 4, 4);
        if (type == "IEND" || length > 0x7FFFFFFFu)
            break;
        const size_t available = std::min<size_t>(length, data.size() - at - 8);
        if (type == "IDAT") {
            stream.next_in = const_cast<unsigned char*>(bytes + at + 8);
            stream.avail_in = static_cast<uInt>(available);
            while (stream.avail_in > 0 && !excess && !ended) {
                stream.next_out = window.data();
                stream.avail_out = static_cast<uInt>(window.size());
                const int result = inflate(&stream, Z_NO_FLUSH);
                inflated += window.size() - stream.avail_out;
                excess = inflated > *expected;
                if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
                    ended = true; // the end, or damage libpng reports in its own words
                else if (result == Z_BUF_ERROR && stream.avail_out != 0)
                    break; // every byte of this chunk taken in
            }
        }
        if (available < length)
            break; // the data ends inside the chunk
        at += 12 + size_t(length);
    }
    inflateEnd(&stream);
    if (!excess)
        return std::nullopt;
    return imageError(kImageErrorUndecodable, "The PNG data could not be decoded: its compressed rows inflate to more than the "
            + std::to_string(*expected) + " bytes of its " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
}

// The error of PNG data with a chunk whose length is past PNG's own limit (2^31 - 1 bytes) or
// reaches beyond the data's end; nothing for any other. libpng takes memory for a chunk's body from
// the length its header claims before it reads the body (a text chunk claiming 1.4 GB in 84 bytes
// of data is 1.4 GB taken and zeroed), so every length is held against the bytes there are first,
// up to IEND. A body that ends with the data, its CRC cut off, is left to libpng.
std::optional<fnd::Error> chunkLengthError(std::string_view data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (size_t at = kPNGSignature.size(); at <= data.size() && data.size() - at >= 8;) {
        const std::uint32_t length = bigEndianWord(bytes + at);
        const std::string_view type = data.substr(at + 4, 4);
        const size_t remaining = data.size() - at - 8;
        if (length > 0x7FFFFFFFu || length > remaining) {
            const bool named = std::all_of(type.begin(), type.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
            return imageError(kImageErrorUndecodable, "The PNG data could not be decoded: " + (named ? "its " + std::string(type) + " chunk" : std::string("a chunk"))
                    + " claims " + std::to_string(length) + " bytes, "
                    + (length > 0x7FFFFFFFu ? std::string("more than a PNG chunk may hold") : "beyond the " + std::to_string(remaining) + " bytes that follow its header"));
        }
        if (type == "IEND")
            break;
        at += 12 + size_t(length);
    }
    return std::nullopt;
}

// The error of PNG data that libpng is not to be given: a chunk beyond its bounds, or compressed rows
// that inflate to more than the header's size.
std::optional<fnd::Error> boundsErrorBeforeLibpng(std::string_view data)
{
    if (auto error = chunkLengthError(data))
        return error;
    return excessDataError(data);
}

fnd::Result<cairo_surface_t*> decodePNG(std::string_view data)
{
    if (auto png = plainPNG(data); png && inflatesWithinBounds(*png)) {
        if (cairo_surface_t* surface = decodePlainPNG(*png))
            return surface;
    }
    if (auto error = boundsErrorBeforeLibpng(data))
        return *error;
    PNGReadState state { reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0, /*keep=*/true, nullptr, nullptr, nullptr, {} };
    if (!readPNG(state))
        return imageError(kImageErrorUndecodable, std::string("The PNG data could not be decoded: ") + state.message);
    return state.surface;
}

// --- JPEG, through libjpeg ---

struct JPEGErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void jpegOutputMessage(j_common_ptr) { } // warnings about slightly damaged data are not worth a log line

// Errors leave through the manager's jump (set by the caller) with its message.
void useJPEGErrors(jpeg_decompress_struct& info, JPEGErrorManager& errors)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.output_message = jpegOutputMessage;
    errors.message[0] = 0;
}

// Decodes into a new surface of the pixel pool (`surface`; RGB24, whose words libjpeg's BGRA rows
// are on little-endian machines), or with `surface` null each row over the last in `row` (a check
// that the data decodes). Plain C data only between setjmp and longjmp.
bool decodeJPEGInto(const unsigned char* data, unsigned long size, cairo_surface_t** surface, std::vector<unsigned char>& row, char* message)
{
    jpeg_decompress_struct info;
    JPEGErrorManager errors;
    useJPEGErrors(info, errors);
    if (setjmp(errors.jump)) {
        std::strncpy(message, errors.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        if (surface && *surface) {
            cairo_surface_destroy(*surface);
            *surface = nullptr;
        }
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        std::strncpy(message, "CMYK JPEG images are not supported", JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    unsigned char* pixels = nullptr;
    size_t stride = 0;
    if (surface) {
        *surface = createImageSurface(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width), static_cast<int>(info.output_height));
        if (cairo_surface_status(*surface) != CAIRO_STATUS_SUCCESS) {
            std::strncpy(message, "the image is too large", JMSG_LENGTH_MAX);
            cairo_surface_destroy(*surface);
            *surface = nullptr;
            jpeg_destroy_decompress(&info);
            return false;
        }
        cairo_surface_flush(*surface);
        pixels = cairo_image_surface_get_data(*surface);
        stride = static_cast<size_t>(cairo_image_surface_get_stride(*surface));
    } else {
        row.resize(static_cast<size_t>(info.output_width) * 4);
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW target = surface ? pixels + stride * info.output_scanline : row.data();
        jpeg_read_scanlines(&info, &target, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (surface)
        cairo_surface_mark_dirty(*surface);
    return true;
}

fnd::Result<cairo_surface_t*> decodeJPEG(std::string_view data)
{
    cairo_surface_t* surface = nullptr;
    std::vector<unsigned char> unused;
    char message[JMSG_LENGTH_MAX] = {};
    if (!decodeJPEGInto(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &surface, unused, message))
        return imageError(kImageErrorUndecodable, std::string("The JPEG data could not be decoded: ") + message);
    return surface;
}

double scaleFromFileName(const std::filesystem::path& path)
{
    std::string stem = path.stem().string();
    for (int scale : { 2, 3 }) {
        std::string suffix = "@" + std::to_string(scale) + "x";
        if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
            return scale;
    }
    return 1;
}

fnd::Result<std::string> readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return imageError(kImageErrorFileUnreadable, "The image file \"" + path.string() + "\" could not be read");
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad())
        return imageError(kImageErrorFileUnreadable, "The image file \"" + path.string() + "\" could not be read");
    return std::move(bytes).str();
}

// Other layouts than ARGB32 and RGB24 (from a decoder) are painted into ARGB32, so that pixel access
// has one form; the surface is flushed for reading. Takes over the reference.
cairo_surface_t* inImageLayout(cairo_surface_t* surface)
{
    cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        cairo_surface_t* converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
            cairo_image_surface_get_height(surface));
        cairo_t* cr = cairo_create(converted);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        surface = converted;
    }
    cairo_surface_flush(surface);
    return surface;
}

fnd::Result<std::pair<int, int>> pixelSizeOfData(std::string_view data);

// The error of a picture whose header says it is larger than a picture may be; nothing for any
// other (the decoder judges the rest).
std::optional<fnd::Error> tooLargeError(std::string_view data)
{
    auto size = pixelSizeOfData(data);
    if (!size.ok() && size.error().code == kImageErrorTooLarge)
        return size.error();
    return std::nullopt;
}

fnd::Result<cairo_surface_t*> decodeImageData(std::string_view data)
{
    if (auto error = tooLargeError(data))
        return *error;
    fnd::Result<cairo_surface_t*> surface = imageError(kImageErrorUnknownFormat, "The data is neither a PNG nor a JPEG image");
    if (hasPrefix(data, kPNGSignature))
        surface = decodePNG(data);
    else if (hasPrefix(data, kJPEGSignature))
        surface = decodeJPEG(data);
    if (!surface.ok())
        return surface.error();
    return inImageLayout(surface.value());
}

// The size, unless it has more pixels than a picture may have.
fnd::Result<std::pair<int, int>> withinPixelBound(int width, int height)
{
    if (std::int64_t { width } * height <= kMaximumPixelCount)
        return std::pair { width, height };
    return imageError(kImageErrorTooLarge,
        "The image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than the "
            + std::to_string(kMaximumPixelCount) + " pixels (4096 x 4096) a picture may have");
}

// The size in pixels the data decodes to, read from its header alone; a picture larger than
// kMaximumPixelCount is an error.
fnd::Result<std::pair<int, int>> pixelSizeOfData(std::string_view data)
{
    constexpr std::uint32_t kLargestSide = 32767; // cairo's image surfaces end there
    if (hasPrefix(data, kPNGSignature)) {
        // The signature, then the IHDR chunk: its length (13), its type, the width and the height.
        auto word = [&](size_t at) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + at;
            return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
        };
        if (data.size() < 24 || data.substr(12, 4) != "IHDR" || word(8) != 13)
            return imageError(kImageErrorUndecodable, "The PNG data could not be decoded: it has no header");
        const std::uint32_t width = word(16), height = word(20);
        if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
            return imageError(kImageErrorUndecodable, "The PNG data could not be decoded: the image's size is out of range");
        return withinPixelBound(static_cast<int>(width), static_cast<int>(height));
    }
    if (hasPrefix(data, kJPEGSignature)) {
        jpeg_decompress_struct info;
        JPEGErrorManager errors;
        useJPEGErrors(info, errors);
        if (setjmp(errors.jump)) {
            jpeg_destroy_decompress(&info);
            return imageError(kImageErrorUndecodable, std::string("The JPEG data could not be decoded: ") + errors.message);
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        jpeg_read_header(&info, TRUE);
        const JDIMENSION width = info.image_width, height = info.image_height;
        jpeg_destroy_decompress(&info);
        if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
            return imageError(kImageErrorUndecodable, "The JPEG data could not be decoded: the image's size is out of range");
        return withinPixelBound(static_cast<int>(width), static_cast<int>(height));
    }
    return imageError(kImageErrorUnknownFormat, "The data is neither a PNG nor a JPEG image");
}

// --- PNG encoding, through libpng ---

struct PNGWriteState {
    std::string* bytes;
    char message[200];
};

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PNGWriteState*>(png_get_io_ptr(png));
    try {
        state->bytes->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory"); // no exception may cross libpng's C frames
    }
}

void pngFlush(png_structp) { }

// Cairo's premultiplied, native-endian ARGB words as the bytes of a PNG row (RGBA, or RGB without
// alpha), unpremultiplied with rounding as cairo's own encoder does.
void packRow(const unsigned char* source, int width, bool alpha, unsigned char* out)
{
    for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, source + static_cast<size_t>(x) * 4, 4);
        unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (!alpha) {
            *out++ = static_cast<unsigned char>(r);
            *out++ = static_cast<unsigned char>(g);
            *out++ = static_cast<unsigned char>(b);
            continue;
        }
        unsigned a = pixel >> 24;
        if (a == 0) {
            r = g = b = 0;
        } else if (a != 0xFF) {
            r = (r * 255 + a / 2) / a;
            g = (g * 255 + a / 2) / a;
            b = (b * 255 + a / 2) / a;
        }
        *out++ = static_cast<unsigned char>(r);
        *out++ = static_cast<unsigned char>(g);
        *out++ = static_cast<unsigned char>(b);
        *out++ = static_cast<unsigned char>(a);
    }
}

// Encodes into state.bytes; false with state.message on failure. Only plain C data lives between
// setjmp and longjmp: the row buffer is made by the caller.
bool encodePNG(const unsigned char* pixels, int width, int height, int stride, bool alpha, PNGCompression compression,
    unsigned char* row, PNGWriteState& state)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError<PNGWriteState>, pngWarning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (!info)
            std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_set_write_fn(png, &state, pngWrite, pngFlush);
    if (compression == PNGCompression::Fast) {
        // One cheap filter for every row and the quickest deflate: most of the cost of the default
        // settings goes into trying five filters a row and into zlib's search.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_level(png, 1);
    } else {
        png_set_compression_level(png, 6);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
        PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        packRow(pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), width, alpha, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::mutex& namedImagesMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Named images by "<scale>x/<name>".
std::map<std::string, std::shared_ptr<Image>, std::less<>>& namedImages()
{
    static auto* cache = new std::map<std::string, std::shared_ptr<Image>, std::less<>>;
    return *cache;
}

int preferredScale()
{
    return std::max(1, static_cast<int>(std::lround(Image::mainScreenScale())));
}

// The files a resource name may stand for, most preferred first.
std::vector<std::string> candidateFileNames(std::string_view name, int preferred)
{
    std::string base(name);
    std::vector<std::string> names;
    auto addScales = [&](const std::string& stem, const std::string& extension) {
        if (preferred > 1)
            names.push_back(stem + "@" + std::to_string(preferred) + "x" + extension);
        names.push_back(stem + extension);
        for (int scale : { 3, 2 }) {
            if (scale != preferred)
                names.push_back(stem + "@" + std::to_string(scale) + "x" + extension);
        }
    };
    std::filesystem::path path(base);
    std::string extension = path.extension().string();
    if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") {
        addScales(base.substr(0, base.size() - extension.size()), extension);
    } else {
        for (const char* ext : { ".png", ".jpg", ".jpeg" })
            addScales(base, ext);
    }
    return names;
}

} // namespace

std::optional<fnd::Error> Image::decodingErrorOfData(std::string_view data)
{
    if (auto error = tooLargeError(data))
        return error;
    if (hasPrefix(data, kPNGSignature)) {
        if (plainPNGDecodes(data))
            return std::nullopt;
        if (auto error = boundsErrorBeforeLibpng(data))
            return error;
        PNGReadState state { reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0, /*keep=*/false, nullptr, nullptr, nullptr, {} };
        if (!readPNG(state))
            return imageError(kImageErrorUndecodable, std::string("The PNG data could not be decoded: ") + state.message);
        return std::nullopt;
    }
    if (hasPrefix(data, kJPEGSignature)) {
        std::vector<unsigned char> row;
        char message[JMSG_LENGTH_MAX] = {};
        if (!decodeJPEGInto(reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, row, message))
            return imageError(kImageErrorUndecodable, std::string("The JPEG data could not be decoded: ") + message);
        return std::nullopt;
    }
    return imageError(kImageErrorUnknownFormat, "The data is neither a PNG nor a JPEG image");
}

std::optional<fnd::Error> Image::decodingErrorOfFile(const std::filesystem::path& path)
{
    auto bytes = readFile(path);
    if (!bytes.ok())
        return bytes.error();
    return decodingErrorOfData(bytes.value());
}

Image::Image(cairo_surface_t* surface, double scale, std::optional<std::string> name)
    : m_surface(surface)
    , m_scale(scale > 0 ? scale : 1)
    , m_pixelWidth(cairo_image_surface_get_width(surface))
    , m_pixelHeight(cairo_image_surface_get_height(surface))
    , m_name(std::move(name))
{
}

struct Image::PendingPixels {
    std::once_flag decoded;
    std::atomic<bool> ready { false };
    // Kept once the pixels are decoded, so that the picture can be decoded again in a new image
    // when this one (and its pixels) is let go; shared with those images.
    std::shared_ptr<const std::string> data;
    cairo_surface_t* surface = nullptr;

    ~PendingPixels() { cairo_surface_destroy(surface); }
};

Image::Image(std::shared_ptr<PendingPixels> pending, int pixelWidth, int pixelHeight, double scale)
    : m_pending(std::move(pending))
    , m_scale(scale > 0 ? scale : 1)
    , m_pixelWidth(pixelWidth)
    , m_pixelHeight(pixelHeight)
{
}

cairo_surface_t* Image::pixels() const
{
    if (!m_pending)
        return m_surface;
    PendingPixels& pending = *m_pending;
    // Every image sharing the pending pixels has the size the header gave.
    std::call_once(pending.decoded, [&pending, width = m_pixelWidth, height = m_pixelHeight] {
        auto decoded = decodeImageData(*pending.data);
        if (decoded.ok() && cairo_image_surface_get_width(decoded.value()) == width && cairo_image_surface_get_height(decoded.value()) == height) {
            pending.surface = decoded.value();
        } else {
            fnd::logMessage(decoded.ok() ? std::string("An image decoded to another size than its header gives: it is left clear")
                                         : "An image whose header read did not decode: " + decoded.error().localizedDescription());
            if (decoded.ok())
                cairo_surface_destroy(decoded.value());
            pending.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        }
        pending.ready.store(true, std::memory_order_release);
    });
    return pending.surface;
}

bool Image::isDecoded() const
{
    return !m_pending || m_pending->ready.load(std::memory_order_acquire);
}

std::shared_ptr<Image> Image::imageDecodedAgainWhenWanted() const
{
    if (!m_pending)
        return nullptr;
    auto pending = std::make_shared<PendingPixels>();
    pending->data = m_pending->data;
    return std::shared_ptr<Image>(new Image(std::move(pending), m_pixelWidth, m_pixelHeight, m_scale));
}

std::size_t Image::decodedBytes() const
{
    if (!isDecoded())
        return 0;
    cairo_surface_t* surface = m_pending ? m_pending->surface : m_surface;
    return static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * static_cast<std::size_t>(m_pixelHeight);
}

// The scaled copies of all images: one store, so that what they take together stays within a
// budget, the least recently used going first. An image's own list (most recent first) names its
// copies by handle.
class ScaledCopies {
public:
    static ScaledCopies& shared()
    {
        static auto* store = new ScaledCopies;
        return *store;
    }

    std::mutex mutex;
    std::size_t budget = Image::kDefaultScaledCopiesBudget;
    std::size_t bytes = 0;

    // A kept copy of that size (referenced), made the most recently used; nothing when none is kept.
    cairo_surface_t* find(const Image& image, int width, int height, bool best)
    {
        for (auto id = image.m_scaled.begin(); id != image.m_scaled.end(); ++id) {
            auto copy = m_index.at(*id);
            if (copy->width == width && copy->height == height && copy->best == best) {
                std::rotate(image.m_scaled.begin(), id, id + 1);
                m_copies.splice(m_copies.begin(), m_copies, copy);
                copy->used = std::chrono::steady_clock::now();
                return cairo_surface_reference(copy->surface);
            }
        }
        return nullptr;
    }

    // The smallest kept copy, smaller than the image, that still holds every pixel of a size
    // (referenced), or nothing.
    cairo_surface_t* smallestHolding(const Image& image, int width, int height, int& copyWidth, int& copyHeight)
    {
        cairo_surface_t* best = nullptr;
        long long area = static_cast<long long>(image.m_pixelWidth) * image.m_pixelHeight;
        for (std::uint64_t id : image.m_scaled) {
            const Copy& copy = *m_index.at(id);
            if (!copy.best && copy.width >= width && copy.height >= height && copy.width <= image.m_pixelWidth && copy.height <= image.m_pixelHeight
                && static_cast<long long>(copy.width) * copy.height < area) {
                best = copy.surface, copyWidth = copy.width, copyHeight = copy.height;
                area = static_cast<long long>(copy.width) * copy.height;
            }
        }
        return best ? cairo_surface_reference(best) : nullptr;
    }

    // Keeps a new copy (taking over the reference), dropping the image's oldest beyond its few and
    // the least recently used of all beyond the budget.
    void keep(const Image& image, int width, int height, bool best, cairo_surface_t* surface)
    {
        const std::size_t size = static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * static_cast<std::size_t>(height);
        const std::uint64_t id = m_nextId++;
        m_copies.push_front(Copy { id, &image, width, height, best, surface, size, std::chrono::steady_clock::now() });
        m_index.emplace(id, m_copies.begin());
        image.m_scaled.insert(image.m_scaled.begin(), id);
        bytes += size;
        if (image.m_scaled.size() > Image::kMaximumScaledCopies)
            drop(image.m_scaled.back());
        trim();
    }

    // Every copy but each image's most recent, and that one too when unused for `idle` or when the
    // image was drawn at its own size after it.
    std::size_t dropNotInUse(std::chrono::steady_clock::duration idle)
    {
        const auto before = bytes;
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::uint64_t> dropped;
        for (const Copy& copy : m_copies) {
            const bool latest = copy.owner->m_scaled.front() == copy.id;
            const std::chrono::steady_clock::time_point drawnWhole { std::chrono::steady_clock::duration { copy.owner->m_drawnWhole.load(std::memory_order_relaxed) } };
            if (!latest || now - copy.used >= idle || drawnWhole > copy.used)
                dropped.push_back(copy.id);
        }
        for (std::uint64_t id : dropped)
            drop(id);
        return before - bytes;
    }

    void trim()
    {
        while (bytes > budget && !m_copies.empty())
            drop(m_copies.back().id);
    }

    std::pair<int, int> sizeOf(std::uint64_t id) const
    {
        const Copy& copy = *m_index.at(id);
        return { copy.width, copy.height };
    }

    void dropAll(const Image& image)
    {
        while (!image.m_scaled.empty())
            drop(image.m_scaled.back());
    }

private:
    struct Copy {
        std::uint64_t id;
        const Image* owner;
        int width;
        int height;
        bool best; // made through cairo's best filter
        cairo_surface_t* surface;
        std::size_t bytes;
        std::chrono::steady_clock::time_point used; // made or last found
    };

    void drop(std::uint64_t id)
    {
        auto copy = m_index.at(id);
        auto& owned = copy->owner->m_scaled;
        owned.erase(std::find(owned.begin(), owned.end(), id));
        bytes -= copy->bytes;
        cairo_surface_destroy(copy->surface);
        m_index.erase(id);
        m_copies.erase(copy);
    }

    std::list<Copy> m_copies; // the most recently used first
    std::unordered_map<std::uint64_t, std::list<Copy>::iterator> m_index;
    std::uint64_t m_nextId = 1;
};

Image::~Image()
{
    if (!m_scaled.empty()) {
        auto& store = ScaledCopies::shared();
        std::lock_guard lock(store.mutex);
        store.dropAll(*this);
    }
    cairo_surface_destroy(m_surface);
}

cairo_surface_t* Image::surfaceAtSize(int width, int height, bool best) const
{
    if (width <= 0 || height <= 0 || (width == m_pixelWidth && height == m_pixelHeight)) {
        if (width > 0 && height > 0)
            m_drawnWhole.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        return cairo_surface_reference(pixels());
    }
    auto& store = ScaledCopies::shared();
    // A shrunk size starts from the smallest copy that still holds every pixel of it: a short step
    // costs less than shrinking the whole picture again (a view growing or shrinking in an animation).
    cairo_surface_t* source = nullptr;
    int sourceWidth = 0, sourceHeight = 0;
    {
        std::lock_guard lock(store.mutex);
        if (cairo_surface_t* kept = store.find(*this, width, height, best))
            return kept;
        if (static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height) > store.budget)
            return nullptr;
        if (!best)
            source = store.smallestHolding(*this, width, height, sourceWidth, sourceHeight);
    }
    if (!source)
        source = cairo_surface_reference(pixels()), sourceWidth = m_pixelWidth, sourceHeight = m_pixelHeight;
    cairo_surface_t* scaled = cairo_image_surface_create(cairo_image_surface_get_format(pixels()), width, height);
    if (cairo_surface_status(scaled) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scaled);
        cairo_surface_destroy(source);
        return nullptr;
    }
    cairo_t* cr = cairo_create(scaled);
    cairo_scale(cr, static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    cairo_set_source_surface(cr, source, 0, 0);
    // GOOD shrinks through a box filter over every source pixel (pixman's separable convolution) and
    // is bilinear near the image's own size and when enlarging: what drawing the image there does.
    cairo_pattern_set_filter(cairo_get_source(cr), best ? CAIRO_FILTER_BEST : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(scaled);
    std::lock_guard lock(store.mutex);
    if (cairo_surface_t* kept = store.find(*this, width, height, best)) { // another thread made it meanwhile
        cairo_surface_destroy(scaled);
        return kept;
    }
    store.keep(*this, width, height, best, cairo_surface_reference(scaled));
    return scaled;
}

cairo_surface_t* Image::scaledSurface(int width, int height) const
{
    if (width <= 0 || height <= 0 || (width >= m_pixelWidth && height >= m_pixelHeight))
        return cairo_surface_reference(pixels());
    return surfaceAtSize(width, height);
}

std::vector<std::pair<int, int>> Image::scaledSizes() const
{
    auto& store = ScaledCopies::shared();
    std::lock_guard lock(store.mutex);
    std::vector<std::pair<int, int>> sizes;
    for (std::uint64_t id : m_scaled)
        sizes.emplace_back(store.sizeOf(id));
    return sizes;
}

std::size_t Image::scaledCopiesBudget()
{
    auto& store = ScaledCopies::shared();
    std::lock_guard lock(store.mutex);
    return store.budget;
}

std::size_t Image::setScaledCopiesBudget(std::size_t bytes)
{
    auto& store = ScaledCopies::shared();
    std::lock_guard lock(store.mutex);
    const std::size_t before = store.budget;
    store.budget = bytes;
    store.trim();
    return before;
}

std::size_t Image::dropScaledCopiesNotInUse(std::chrono::steady_clock::duration idle)
{
    auto& store = ScaledCopies::shared();
    std::lock_guard lock(store.mutex);
    return store.dropNotInUse(idle);
}

std::size_t Image::scaledCopiesBytes()
{
    auto& store = ScaledCopies::shared();
    std::lock_guard lock(store.mutex);
    return store.bytes;
}

double Image::mainScreenScale()
{
    double scale = fnd::Device::currentDevice().screenScale();
    return scale > 0 ? scale : 1;
}

void Image::purgeNamedImages()
{
    std::lock_guard lock(namedImagesMutex());
    namedImages().clear();
}

void Image::purgeNamedImage(std::string_view name)
{
    std::lock_guard lock(namedImagesMutex());
    std::erase_if(namedImages(), [&](const auto& entry) {
        const std::string_view key = entry.first;
        const auto slash = key.find('/');
        return slash != std::string_view::npos && key.substr(slash + 1) == name;
    });
}

std::shared_ptr<Image> Image::imageWithSurface(cairo_surface_t* surface, double scale, std::optional<std::string> name)
{
    return std::shared_ptr<Image>(new Image(inImageLayout(surface), scale, std::move(name)));
}

fnd::Result<std::shared_ptr<Image>> Image::imageWithData(std::string_view data, double scale)
{
    auto surface = decodeImageData(data);
    if (!surface.ok())
        return surface.error();
    return std::shared_ptr<Image>(new Image(surface.value(), scale, {}));
}

fnd::Result<std::shared_ptr<Image>> Image::imageWithDataDecodedWhenWanted(std::string data, double scale)
{
    auto size = pixelSizeOfData(data);
    if (!size.ok())
        return size.error();
    auto pending = std::make_shared<PendingPixels>();
    pending->data = std::make_shared<const std::string>(std::move(data));
    return std::shared_ptr<Image>(new Image(std::move(pending), size.value().first, size.value().second, scale));
}

std::shared_ptr<Image> Image::imageWithScale(double scale) const
{
    if (m_pending)
        return std::shared_ptr<Image>(new Image(m_pending, m_pixelWidth, m_pixelHeight, scale));
    return std::shared_ptr<Image>(new Image(cairo_surface_reference(m_surface), scale, {}));
}

std::shared_ptr<Image> Image::imageWithHorizontallyFlippedPixels() const
{
    cairo_surface_t* source = pixels();
    cairo_surface_t* flipped = cairo_image_surface_create(cairo_image_surface_get_format(source), m_pixelWidth, m_pixelHeight);
    cairo_t* cr = cairo_create(flipped);
    cairo_translate(cr, m_pixelWidth, 0);
    cairo_scale(cr, -1, 1);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(flipped);
    return std::shared_ptr<Image>(new Image(flipped, m_scale, {}));
}

fnd::Result<std::shared_ptr<Image>> Image::imageWithContentsOfFile(const std::filesystem::path& path)
{
    auto bytes = readFile(path);
    if (!bytes.ok())
        return bytes.error();
    return imageWithData(bytes.value(), scaleFromFileName(path));
}

std::shared_ptr<Image> Image::imageNamed(std::string_view name)
{
    if (name.empty())
        return nullptr;
    // The variant depends on the screen's scale: each scale keeps its own.
    int preferred = preferredScale();
    std::string key = std::to_string(preferred) + "x/" + std::string(name);
    {
        std::lock_guard lock(namedImagesMutex());
        if (auto it = namedImages().find(key); it != namedImages().end())
            return it->second;
    }
    std::shared_ptr<Image> image;
    auto directories = detail::resourceDirectories("images");
    for (const auto& fileName : candidateFileNames(name, preferred)) {
        for (const auto& directory : directories) {
            std::error_code error;
            auto path = directory / fileName;
            if (!std::filesystem::is_regular_file(path, error))
                continue;
            auto bytes = readFile(path);
            if (!bytes.ok())
                continue;
            auto decoded = imageWithData(bytes.value(), scaleFromFileName(path));
            if (!decoded.ok())
                continue;
            cairo_surface_t* pixels = decoded.value()->pixels();
            cairo_surface_reference(pixels);
            image = imageWithSurface(pixels, decoded.value()->m_scale, std::string(name));
            break;
        }
        if (image)
            break;
    }
    if (!image)
        return nullptr; // a missing resource is not cached: it may be added while the process runs
    std::lock_guard lock(namedImagesMutex());
    return namedImages().emplace(std::move(key), image).first->second;
}

std::shared_ptr<Image> Image::imageWithColor(Color color, Size size, double scale)
{
    if (scale <= 0)
        scale = mainScreenScale();
    int width = std::max(0, static_cast<int>(std::ceil(size.width * scale)));
    int height = std::max(0, static_cast<int>(std::ceil(size.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return imageWithSurface(surface, scale);
}

bool Image::hasAlpha() const
{
    return cairo_image_surface_get_format(pixels()) == CAIRO_FORMAT_ARGB32;
}

Color Image::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_pixelWidth || y >= m_pixelHeight)
        return Color::clear();
    const unsigned char* data = cairo_image_surface_get_data(pixels());
    int stride = cairo_image_surface_get_stride(pixels());
    uint32_t pixel;
    std::memcpy(&pixel, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
    double alpha = hasAlpha() ? ((pixel >> 24) & 0xFF) / 255.0 : 1.0;
    auto channel = [&](int shift) {
        double premultiplied = ((pixel >> shift) & 0xFF) / 255.0;
        return alpha > 0 ? std::min(1.0, premultiplied / alpha) : 0.0;
    };
    return { channel(16), channel(8), channel(0), alpha };
}

Color Image::colorAtPoint(Point point) const
{
    return pixelAt(static_cast<int>(std::floor(point.x * m_scale)), static_cast<int>(std::floor(point.y * m_scale)));
}

fnd::Result<std::string> Image::pngData(PNGCompression compression) const
{
    if (m_pixelWidth == 0 || m_pixelHeight == 0)
        return imageError(kImageErrorEmpty, "An image without pixels has no PNG form");
    cairo_surface_flush(pixels());
    bool alpha = hasAlpha();
    std::string bytes;
    std::vector<unsigned char> row(static_cast<size_t>(m_pixelWidth) * (alpha ? 4 : 3));
    PNGWriteState state { &bytes, {} };
    if (!encodePNG(cairo_image_surface_get_data(pixels()), m_pixelWidth, m_pixelHeight, cairo_image_surface_get_stride(pixels()),
            alpha, compression, row.data(), state))
        return imageError(kImageErrorWriteFailed, std::string("PNG encoding failed: ") + state.message);
    return bytes;
}

fnd::Result<std::size_t> Image::writePNGToFile(const std::filesystem::path& path, PNGCompression compression) const
{
    auto bytes = pngData(compression);
    if (!bytes.ok())
        return bytes.error();
    auto temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.value().data(), static_cast<std::streamsize>(bytes.value().size()));
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return imageError(kImageErrorWriteFailed, "The PNG file \"" + path.string() + "\" could not be written");
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return imageError(kImageErrorWriteFailed, "The PNG file \"" + path.string() + "\" could not be written");
    }
    return bytes.value().size();
}

} // namespace gfx
