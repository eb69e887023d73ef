#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>
#include <sstream>
#include <vector>

namespace {

void expectColor(gfx::Color actual, gfx::Color expected, double tolerance = 2.0 / 255)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

// A small JPEG made with libjpeg: left half red, right half blue.
std::string makeJPEG(int width, int height)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        bool left = x < width / 2;
        row[static_cast<size_t>(x) * 3] = left ? 255 : 0;
        row[static_cast<size_t>(x) * 3 + 1] = 0;
        row[static_cast<size_t>(x) * 3 + 2] = left ? 0 : 255;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string result(reinterpret_cast<char*>(buffer), size);
    free(buffer);
    return result;
}

// A PNG written by libpng in any of its forms: colour type, bit depth, interlacing, and for palette
// images a palette of four colours with a transparent first entry. The samples make a pattern.
std::string makePNG(int width, int height, int colorType, int bitDepth, bool interlaced = false, int filters = PNG_ALL_FILTERS)
{
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colorType,
        interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } };
        png_set_PLTE(png, info, palette, 4);
        png_byte alpha[1] = { 0 };
        png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<unsigned char> row(png_get_rowbytes(png, info));
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<unsigned char>((i * 37 + static_cast<size_t>(y) * 11) % (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth == 8 ? 4 : 256));
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// The PNG with one byte of the chunk of that type changed (its CRC no longer matches).
std::string damageChunk(std::string png, const std::string& type)
{
    const auto at = png.find(type);
    png[at + 6] = static_cast<char>(png[at + 6] ^ 0x55);
    return png;
}

// The PNG with one byte of the CRC of its first chunk of the type changed: the chunk's data whole.
std::string wrongCRC(std::string png, const std::string& type)
{
    const auto at = png.find(type);
    const size_t length = size_t(static_cast<unsigned char>(png[at - 4])) << 24 | size_t(static_cast<unsigned char>(png[at - 3])) << 16
        | size_t(static_cast<unsigned char>(png[at - 2])) << 8 | static_cast<unsigned char>(png[at - 1]);
    png[at + 4 + length + 3] = static_cast<char>(png[at + 4 + length + 3] ^ 0x01);
    return png;
}

void appendChunk(std::string& png, const std::string& type, const std::string& body)
{
    auto word = [&png](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    word(static_cast<std::uint32_t>(body.size()));
    const std::string typed = type + body;
    png += typed;
    word(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// An 8-bit PNG (RGBA unless told) made by hand from its filtered rows (each its filter's byte, then
// the row), its compressed data split over `parts` chunks, with `after` appended to the compressed
// stream.
std::string handMadePNG(int width, int height, const std::string& rows, int parts = 1, const std::string& after = {},
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[static_cast<size_t>(i)] = static_cast<char>((width >> (24 - 8 * i)) & 0xFF);
        header[static_cast<size_t>(4 + i)] = static_cast<char>((height >> (24 - 8 * i)) & 0xFF);
    }
    header[8] = 8;
    header[9] = static_cast<char>(colorType);
    appendChunk(png, "IHDR", header);
    uLongf length = compressBound(static_cast<uLong>(rows.size()));
    std::string compressed(length, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    compressed.resize(length);
    compressed += after;
    const size_t part = (compressed.size() + static_cast<size_t>(parts) - 1) / static_cast<size_t>(parts);
    for (size_t at = 0; at < compressed.size(); at += part)
        appendChunk(png, "IDAT", compressed.substr(at, part));
    appendChunk(png, "IEND", "");
    return png;
}

// Rows of an 8-bit RGBA picture with that filter on each (-1: the five in turn), the bytes from an
// irregular pattern (Paeth's predictor meets its ties).
std::string filteredRows(int width, int height, int filter)
{
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(static_cast<char>(filter < 0 ? y % 5 : filter));
        for (int i = 0; i < width * 4; ++i)
            rows.push_back(static_cast<char>(((i * 29 + y * 53) ^ (i * i * 7 + y * 13)) % 251));
    }
    return rows;
}

} // namespace

TEST(ImageTest, PNGEncodingRoundTripsPixelsScaleAndAlpha)
{
    gfx::ImageContext context({ 4, 3 }, /*opaque=*/false, /*scale=*/2);
    context.context().setFillColor(gfx::Color::rgb255(255, 0, 0, 0.5));
    context.context().fillRect({ 0, 0, 2, 3 });
    context.context().setFillColor(gfx::Color::rgb255(0, 128, 255));
    context.context().fillRect({ 2, 0, 2, 3 });
    auto image = context.image();
    ASSERT_EQ(image->pixelWidth(), 8);
    ASSERT_EQ(image->pixelHeight(), 6);

    for (auto compression : { gfx::PNGCompression::Fast, gfx::PNGCompression::Small }) {
        SCOPED_TRACE(compression == gfx::PNGCompression::Fast ? "fast" : "small");
        auto png = image->pngData(compression);
        ASSERT_TRUE(png.ok());
        auto decoded = gfx::Image::imageWithData(png.value(), 2);
        ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription();
        EXPECT_EQ(decoded.value()->size(), (gfx::Size { 4, 3 }));
        EXPECT_EQ(decoded.value()->scale(), 2);
        EXPECT_TRUE(decoded.value()->hasAlpha());
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
                expectColor(decoded.value()->pixelAt(x, y), image->pixelAt(x, y));
            }
        }
        expectColor(decoded.value()->colorAtPoint({ 1, 1 }), gfx::Color::rgb255(255, 0, 0, 0.5));
        expectColor(decoded.value()->colorAtPoint({ 3, 1 }), gfx::Color::rgb255(0, 128, 255));
        expectColor(decoded.value()->pixelAt(8, 0), gfx::Color::clear());
    }

    // An opaque image is written without alpha and reads back opaque, colour for colour.
    gfx::ImageContext opaque({ 3, 1 }, /*opaque=*/true, /*scale=*/1);
    opaque.context().setFillColor(gfx::Color::rgb255(12, 34, 56));
    opaque.context().fillRect({ 1, 0, 2, 1 });
    auto decoded = gfx::Image::imageWithData(opaque.image()->pngData().value());
    ASSERT_TRUE(decoded.ok());
    EXPECT_FALSE(decoded.value()->hasAlpha());
    expectColor(decoded.value()->pixelAt(0, 0), gfx::Color::black());
    expectColor(decoded.value()->pixelAt(2, 0), gfx::Color::rgb255(12, 34, 56));
}

TEST(ImageTest, WritesAPNGFileThatReadsBackWithTheScaleOfItsName)
{
    auto image = gfx::Image::imageWithColor(gfx::Color::rgb255(10, 200, 30), { 5, 5 }, 2);
    auto path = qmtest::dataDirectory() / "swatch@2x.png";
    auto written = image->writePNGToFile(path);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value(), std::filesystem::file_size(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    auto read = gfx::Image::imageWithContentsOfFile(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value()->scale(), 2);
    EXPECT_EQ(read.value()->size(), (gfx::Size { 5, 5 }));
    expectColor(read.value()->pixelAt(9, 9), gfx::Color::rgb255(10, 200, 30));
}

TEST(ImageTest, DecodesJPEGData)
{
    auto decoded = gfx::Image::imageWithData(makeJPEG(16, 8), 1);
    ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription();
    EXPECT_EQ(decoded.value()->size(), (gfx::Size { 16, 8 }));
    EXPECT_FALSE(decoded.value()->hasAlpha());
    expectColor(decoded.value()->pixelAt(2, 4), gfx::Color::rgb255(255, 0, 0), 12.0 / 255);
    expectColor(decoded.value()->pixelAt(13, 4), gfx::Color::rgb255(0, 0, 255), 12.0 / 255);
}

TEST(ImageTest, BadDataIsAnErrorNeverACrash)
{
    std::string png = gfx::Image::imageWithColor(gfx::Color::black(), { 4, 4 })->pngData().value();
    std::string jpeg = makeJPEG(8, 8);
    struct Case {
        const char* label;
        std::string data;
        long code;
    };
    const Case cases[] = {
        { "empty", "", gfx::kImageErrorUnknownFormat },
        { "text", "<html>not an image</html>", gfx::kImageErrorUnknownFormat },
        { "truncated PNG", png.substr(0, png.size() / 2), gfx::kImageErrorUndecodable },
        { "PNG signature only", png.substr(0, 8), gfx::kImageErrorUndecodable },
        { "truncated JPEG", jpeg.substr(0, 40), gfx::kImageErrorUndecodable },
        { "JPEG signature only", "\xFF\xD8\xFF", gfx::kImageErrorUndecodable },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto result = gfx::Image::imageWithData(c.data);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().domain, gfx::kImageErrorDomain);
        EXPECT_EQ(result.error().code, c.code);
        EXPECT_FALSE(result.error().localizedDescription().empty());
    }
    auto missing = gfx::Image::imageWithContentsOfFile(qmtest::dataDirectory() / "missing.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, gfx::kImageErrorFileUnreadable);
}

// The check of a download answers what decoding answers, for every form a PNG takes and every way one
// is cut off or damaged, and for JPEG through the same decoder (libjpeg reads a JPEG cut off in its
// scan data to the end with grey, so that one decodes and passes).
// Every kind of PNG decodes to the pixels cairo's own reader gives (its layout, premultiplied alpha
// rounded as it rounds it), whichever decoder reads it: the common kind (8-bit RGB and RGBA, each
// filter, the pixels over several chunks) and the kinds libpng reads.
TEST(ImageTest, PNGDataDecodesToTheSamePixelsAsCairosReader)
{
    struct Case {
        const char* label;
        std::string data;
    };
    const Case cases[] = {
        { "RGBA, no filter", makePNG(31, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PNG_FILTER_NONE) },
        { "RGBA, sub", makePNG(31, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PNG_FILTER_SUB) },
        { "RGBA, up", makePNG(31, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PNG_FILTER_UP) },
        { "RGBA, average", makePNG(31, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PNG_FILTER_AVG) },
        { "RGBA, Paeth", makePNG(31, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, PNG_FILTER_PAETH) },
        { "RGB, sub", makePNG(30, 8, PNG_COLOR_TYPE_RGB, 8, false, PNG_FILTER_SUB) },
        { "RGB, average", makePNG(30, 8, PNG_COLOR_TYPE_RGB, 8, false, PNG_FILTER_AVG) },
        { "RGB, Paeth", makePNG(30, 8, PNG_COLOR_TYPE_RGB, 8, false, PNG_FILTER_PAETH) },
        { "RGB, any filter", makePNG(300, 200, PNG_COLOR_TYPE_RGB, 8) },
        { "RGB a pixel wide", makePNG(1, 9, PNG_COLOR_TYPE_RGB, 8, false, PNG_FILTER_PAETH) },
        { "RGBA of one pixel", makePNG(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8) },
        { "RGBA, the five filters in turn over three chunks", handMadePNG(7, 10, filteredRows(7, 10, -1), 3) },
        { "RGBA, Paeth on irregular bytes", handMadePNG(64, 40, filteredRows(64, 40, 4)) },
        { "RGBA large enough for the pixel pool", makePNG(400, 300, PNG_COLOR_TYPE_RGB_ALPHA, 8) },
        { "interlaced", makePNG(31, 19, PNG_COLOR_TYPE_RGB_ALPHA, 8, true) },
        { "16-bit RGBA", makePNG(9, 5, PNG_COLOR_TYPE_RGB_ALPHA, 16) },
        { "palette with a transparent entry", makePNG(20, 7, PNG_COLOR_TYPE_PALETTE, 8) },
        { "1-bit grey", makePNG(21, 6, PNG_COLOR_TYPE_GRAY, 1) },
        { "grey and alpha", makePNG(21, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 8) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        struct Cursor {
            std::string_view data;
            size_t at = 0;
        } cursor { c.data };
        cairo_surface_t* expected = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* out, unsigned int length) {
                auto* from = static_cast<Cursor*>(closure);
                if (from->data.size() - from->at < length)
                    return CAIRO_STATUS_READ_ERROR;
                std::memcpy(out, from->data.data() + from->at, length);
                from->at += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &cursor);
        ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS);
        const auto decoded = gfx::Image::imageWithData(c.data);
        ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription();
        cairo_surface_t* actual = decoded.value()->cairoSurface();
        ASSERT_EQ(cairo_image_surface_get_format(actual), cairo_image_surface_get_format(expected));
        const int width = cairo_image_surface_get_width(expected), height = cairo_image_surface_get_height(expected);
        ASSERT_EQ(cairo_image_surface_get_width(actual), width);
        ASSERT_EQ(cairo_image_surface_get_height(actual), height);
        cairo_surface_flush(expected);
        int differingRows = 0;
        for (int y = 0; y < height; ++y) {
            const unsigned char* want = cairo_image_surface_get_data(expected) + static_cast<size_t>(y) * cairo_image_surface_get_stride(expected);
            const unsigned char* got = cairo_image_surface_get_data(actual) + static_cast<size_t>(y) * cairo_image_surface_get_stride(actual);
            differingRows += std::memcmp(want, got, static_cast<size_t>(width) * 4) != 0;
        }
        EXPECT_EQ(differingRows, 0);
        cairo_surface_destroy(expected);
    }
}

TEST(ImageTest, CheckingThatDataDecodesAgreesWithDecodingIt)
{
    const std::string rgba = makePNG(33, 17, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    const std::string jpeg = makeJPEG(64, 32);
    struct Case {
        const char* label;
        std::string data;
    };
    const Case cases[] = {
        { "RGBA", rgba },
        { "RGB", makePNG(33, 17, PNG_COLOR_TYPE_RGB, 8) },
        { "16-bit RGB", makePNG(9, 5, PNG_COLOR_TYPE_RGB, 16) },
        { "16-bit RGBA", makePNG(9, 5, PNG_COLOR_TYPE_RGB_ALPHA, 16) },
        { "palette with a transparent entry", makePNG(20, 7, PNG_COLOR_TYPE_PALETTE, 8) },
        { "2-bit palette", makePNG(20, 7, PNG_COLOR_TYPE_PALETTE, 2) },
        { "1-bit grey", makePNG(21, 6, PNG_COLOR_TYPE_GRAY, 1) },
        { "grey and alpha", makePNG(21, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 8) },
        { "interlaced", makePNG(31, 19, PNG_COLOR_TYPE_RGB_ALPHA, 8, true) },
        { "the widest a surface holds", makePNG(32767, 1, PNG_COLOR_TYPE_GRAY, 8) },
        { "wider than a surface holds", makePNG(32768, 1, PNG_COLOR_TYPE_GRAY, 8) },
        { "signature only", rgba.substr(0, 8) },
        { "cut in the header", rgba.substr(0, 20) },
        { "cut in the pixels", rgba.substr(0, rgba.size() / 2) },
        { "cut before the end chunk", rgba.substr(0, rgba.size() - 12) },
        { "the end chunk's CRC cut", rgba.substr(0, rgba.size() - 2) },
        { "damaged pixels", damageChunk(rgba, "IDAT") },
        { "a filter that does not exist", handMadePNG(5, 3, filteredRows(5, 3, 5)) },
        { "every filter, the pixels over three chunks", handMadePNG(7, 10, filteredRows(7, 10, -1), 3) },
        { "a row short", handMadePNG(5, 3, filteredRows(5, 3, 0).substr(0, 21 * 2)) },
        { "a row too many", handMadePNG(5, 3, filteredRows(5, 4, 2)) }, // more than the header's size
        { "bytes after the compressed pixels", handMadePNG(5, 3, filteredRows(5, 3, 3), 1, "extra") },
        { "damaged header", damageChunk(rgba, "IHDR") },
        { "trailing bytes after the end", rgba + "trailing" },
        { "JPEG", jpeg },
        { "JPEG cut in its scan data", jpeg.substr(0, jpeg.size() * 2 / 3) },
        { "JPEG cut in its header", jpeg.substr(0, 40) },
        { "text", "<html>not an image</html>" },
        { "empty", "" },
    };
    int decodable = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto decoded = gfx::Image::imageWithData(c.data);
        const auto error = gfx::Image::decodingErrorOfData(c.data);
        ASSERT_EQ(!error, decoded.ok()) << (error ? error->localizedDescription() : decoded.error().localizedDescription());
        if (error) {
            EXPECT_EQ(error->localizedDescription().find("out of memory"), std::string::npos) << "libpng's own reason is kept";
            EXPECT_EQ(error->domain, gfx::kImageErrorDomain);
            EXPECT_EQ(error->code, decoded.error().code);
        } else {
            ++decodable;
        }
    }
    EXPECT_EQ(decodable, 14); // the table holds both kinds

    const auto file = qmtest::dataDirectory() / "cut.png";
    std::ofstream(file, std::ios::binary) << rgba.substr(0, rgba.size() / 2);
    ASSERT_TRUE(gfx::Image::decodingErrorOfFile(file));
    EXPECT_EQ(gfx::Image::decodingErrorOfFile(file)->code, gfx::kImageErrorUndecodable);
    std::ofstream(file, std::ios::binary) << rgba;
    EXPECT_FALSE(gfx::Image::decodingErrorOfFile(file));
    EXPECT_EQ(gfx::Image::decodingErrorOfFile(qmtest::dataDirectory() / "missing.png")->code, gfx::kImageErrorFileUnreadable);
}

// A chunk whose CRC does not match its data is refused as libpng refuses it, whichever decoder
// reads the picture (the common kind, by libdeflate, or libpng), also when the data itself is whole:
// the header's, the pixels' (one of several chunks) and the end's.
TEST(ImageTest, AChunkWhoseCRCIsWrongIsRefusedThoughItsDataIsWhole)
{
    const struct {
        const char* label;
        std::string png;
    } pictures[] = {
        { "RGBA", makePNG(33, 17, PNG_COLOR_TYPE_RGB_ALPHA, 8) },
        { "RGB", makePNG(30, 8, PNG_COLOR_TYPE_RGB, 8) },
        { "RGBA over three chunks", handMadePNG(7, 10, filteredRows(7, 10, -1), 3) },
        { "palette", makePNG(20, 7, PNG_COLOR_TYPE_PALETTE, 8) },
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.label);
        ASSERT_TRUE(gfx::Image::imageWithData(picture.png).ok());
        for (const char* chunk : { "IHDR", "IDAT", "IEND" }) {
            SCOPED_TRACE(chunk);
            const std::string damaged = wrongCRC(picture.png, chunk);
            const auto decoded = gfx::Image::imageWithData(damaged);
            ASSERT_FALSE(decoded.ok());
            EXPECT_EQ(decoded.error().code, gfx::kImageErrorUndecodable);
            const auto error = gfx::Image::decodingErrorOfData(damaged);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, gfx::kImageErrorUndecodable);
        }
    }
}

// A baseline JPEG whose frame header claims that size (its scan data stays the small picture's).
std::string jpegHeaderSaying(int width, int height)
{
    std::string jpeg = makeJPEG(64, 32);
    const auto frame = jpeg.find("\xFF\xC0");
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

TEST(ImageTest, PicturesOfMorePixelsThanTheBoundAreRefusedFromTheirHeader)
{
    const std::string rows = filteredRows(4, 4, 0); // the header claims far more than these
    struct Case {
        const char* label;
        std::string data;
    };
    const Case cases[] = {
        { "PNG of 20000 x 20000", handMadePNG(20000, 20000, rows) },
        { "PNG a row over 4096 x 4096", handMadePNG(4096, 4097, rows) },
        { "PNG as wide as a surface holds, 513 rows", handMadePNG(32767, 513, rows, 1, {}, PNG_COLOR_TYPE_GRAY) },
        { "JPEG of 5000 x 5000", jpegHeaderSaying(5000, 5000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto checked = gfx::Image::decodingErrorOfData(c.data);
        ASSERT_TRUE(checked);
        EXPECT_EQ(checked->code, gfx::kImageErrorTooLarge);
        EXPECT_NE(checked->localizedDescription().find("larger than the 16777216 pixels (4096 x 4096)"), std::string::npos)
            << checked->localizedDescription();
        const auto decoded = gfx::Image::imageWithData(c.data);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().code, gfx::kImageErrorTooLarge);
        const auto later = gfx::Image::imageWithDataDecodedWhenWanted(c.data);
        ASSERT_FALSE(later.ok());
        EXPECT_EQ(later.error().code, gfx::kImageErrorTooLarge);
    }
    // The largest picture allowed still decodes.
    const std::string black(size_t { 4096 } * (1 + 4096), '\0');
    EXPECT_FALSE(gfx::Image::decodingErrorOfData(handMadePNG(4096, 4096, black, 1, {}, PNG_COLOR_TYPE_GRAY)));
}

// Data that ends inside or right after a chunk's body (its CRC cut off) is read no further than its
// end, whichever chunk it is.
TEST(ImageTest, APNGCutOffAfterAChunksBodyIsReadNoFurtherThanItsEnd)
{
    const std::string png = makePNG(5, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    for (size_t cut = 8; cut < png.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string part = png.substr(0, cut);
        EXPECT_TRUE(gfx::Image::decodingErrorOfData(part));
        EXPECT_FALSE(gfx::Image::imageWithData(part).ok());
    }
}

TEST(ImageTest, APNGWhoseRowsInflateBeyondItsHeaderIsRefused)
{
    // 4 MiB of rows behind headers of 64 x 64 pixels: the data of a picture of the common kind, and
    // of one libpng reads.
    const std::string flood(size_t { 4 } << 20, '\0');
    struct Case {
        const char* label;
        std::string data;
    };
    const Case cases[] = {
        { "RGBA", handMadePNG(64, 64, flood) },
        { "grey", handMadePNG(64, 64, flood, 1, {}, PNG_COLOR_TYPE_GRAY) },
        { "grey over four chunks", handMadePNG(64, 64, flood, 4, {}, PNG_COLOR_TYPE_GRAY) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto checked = gfx::Image::decodingErrorOfData(c.data);
        ASSERT_TRUE(checked);
        EXPECT_EQ(checked->code, gfx::kImageErrorUndecodable);
        EXPECT_NE(checked->localizedDescription().find("inflate to more than"), std::string::npos) << checked->localizedDescription();
        const auto decoded = gfx::Image::imageWithData(c.data);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().localizedDescription(), checked->localizedDescription());
    }
    // Exactly the rows the header gives, of each kind, still decode.
    EXPECT_FALSE(gfx::Image::decodingErrorOfData(handMadePNG(64, 64, flood.substr(0, 64 * (1 + 64 * 4)))));
    EXPECT_FALSE(gfx::Image::decodingErrorOfData(handMadePNG(64, 64, flood.substr(0, 64 * (1 + 64)), 1, {}, PNG_COLOR_TYPE_GRAY)));
}

// A chunk whose length claims more bytes than follow its header, or more than a PNG chunk may hold,
// is refused from that length, before libpng takes memory for its body (libpng zeroes what a text
// chunk claims: 1.4 GB and seconds of work for 84 bytes of data).
TEST(ImageTest, APNGChunkClaimingMoreThanTheDataHoldsIsRefusedFromItsLength)
{
    // A fuzzer's find: a 16 x 16 header, then a text chunk claiming 1,409,316,152 bytes.
    const std::string found("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02\x00\x00"
                            "\x00\x90\x91\x68\x36\x54\x00\x75\x38\x74\x45\x58\x74\x43\x6f\x6d\x6d\x65\x6e\x66\x33\x61\x32\x35\x34\x61\x30\x32"
                            "\x63\x62\x30\x61\x34\x38\x63\x30\x65\x31\x66\x38\x39\x39\x62\x62\x37\x30\x66\x33\x36\x34\x35\x64\x38\x34\x61\x0c",
        84);
    // A whole picture (a palette: libpng reads it) with a chunk put after its header: a text chunk of
    // 1,000 bytes whose length claims `claimed` and whose type is `type`.
    const std::string png = makePNG(5, 2, PNG_COLOR_TYPE_PALETTE, 8);
    auto withText = [&](std::uint32_t claimed, const std::string& type) {
        std::string chunk;
        appendChunk(chunk, type, std::string(1000, 'x'));
        for (int i = 0; i < 4; ++i)
            chunk[static_cast<size_t>(i)] = static_cast<char>((claimed >> (24 - 8 * i)) & 0xFF);
        return png.substr(0, 33) + chunk + png.substr(33);
    };
    ASSERT_FALSE(gfx::Image::decodingErrorOfData(withText(1000, "tEXt"))) << "a chunk whose length holds";
    const size_t following = 1000 + 4 + png.size() - 33; // its body, its CRC and the chunks after it
    struct Case {
        const char* label;
        std::string data;
        std::string reason;
    };
    const Case cases[] = {
        { "the fuzzer's find", found, "its tEXt chunk claims 1409316152 bytes, beyond the 43 bytes that follow its header" },
        { "past PNG's limit", withText(0x80000000u, "tEXt"), "its tEXt chunk claims 2147483648 bytes, more than a PNG chunk may hold" },
        { "beyond the data's end", withText(static_cast<std::uint32_t>(following + 1), "tEXt"),
            "its tEXt chunk claims " + std::to_string(following + 1) + " bytes, beyond the " + std::to_string(following) + " bytes that" },
        { "a type of no letters", withText(0x7FFFFFFF, std::string("\x01\x02\x00\x04", 4)), "a chunk claims 2147483647 bytes, beyond the" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto checked = gfx::Image::decodingErrorOfData(c.data);
        ASSERT_TRUE(checked);
        EXPECT_EQ(checked->code, gfx::kImageErrorUndecodable);
        EXPECT_NE(checked->localizedDescription().find(c.reason), std::string::npos) << checked->localizedDescription();
        const auto decoded = gfx::Image::imageWithData(c.data);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().localizedDescription(), checked->localizedDescription());
    }
}

TEST(ImageTest, NamedImagesComeFromTheResourcesAndPreferTheScreensScale)
{
    // The device's own screen (2x on both devices) picks the variant; each scale keeps its own.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_EQ(gfx::Image::mainScreenScale(), 2);
    auto image = gfx::Image::imageNamed("test-swatch");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->name(), "test-swatch");
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (gfx::Size { 4, 4 }));
    EXPECT_EQ(gfx::Image::imageNamed("test-swatch"), image) << "decoded once and kept";
    EXPECT_EQ(gfx::Image::imageNamed("no-such-image"), nullptr);

    fnd::Device::currentDevice().setScreenScale(1);
    auto single = gfx::Image::imageNamed("test-swatch");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->scale(), 1);
    EXPECT_EQ(single->size(), (gfx::Size { 4, 4 }));
    EXPECT_EQ(gfx::ImageContext({ 3, 2 }).image()->pixelWidth(), 3);

    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    EXPECT_EQ(gfx::Image::imageNamed("test-swatch"), image);
    EXPECT_EQ(gfx::ImageContext({ 3, 2 }).image()->pixelWidth(), 6);
    // Purging forgets the kept images; those in use stay whole.
    gfx::Image::purgeNamedImages();
    auto again = gfx::Image::imageNamed("test-swatch");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, image);
    EXPECT_EQ(image->pixelWidth(), 8);
}

// An image decoded when wanted knows its size from the header alone; its pixels, decoded the first
// time anything reads them, are those of decoding at once, shared with the image at other scales.
TEST(ImageTest, AnImageDecodedWhenWantedDecodesOnItsFirstReadAsDecodingAtOnce)
{
    const std::string rgba = makePNG(33, 17, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    struct Case {
        const char* label;
        std::string data;
    };
    const Case cases[] = {
        { "RGBA", rgba },
        { "palette with a transparent entry", makePNG(20, 7, PNG_COLOR_TYPE_PALETTE, 8) },
        { "interlaced grey", makePNG(21, 6, PNG_COLOR_TYPE_GRAY, 8, true) },
        { "JPEG", makeJPEG(16, 8) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto atOnce = gfx::Image::imageWithData(c.data, 2).value();
        const auto pending = gfx::Image::imageWithDataDecodedWhenWanted(c.data, 2);
        ASSERT_TRUE(pending.ok()) << pending.error().localizedDescription();
        const auto& image = pending.value();
        EXPECT_EQ(image->pixelWidth(), atOnce->pixelWidth());
        EXPECT_EQ(image->pixelHeight(), atOnce->pixelHeight());
        EXPECT_EQ(image->size(), atOnce->size());
        const auto other = image->imageWithScale(1);
        EXPECT_EQ(other->pixelWidth(), atOnce->pixelWidth());
        EXPECT_FALSE(image->isDecoded());
        EXPECT_FALSE(other->isDecoded());
        // Reading the other scale's pixels decodes them for both.
        EXPECT_EQ(other->hasAlpha(), atOnce->hasAlpha());
        EXPECT_TRUE(image->isDecoded());
        for (int y = 0; y < atOnce->pixelHeight(); ++y) {
            for (int x = 0; x < atOnce->pixelWidth(); ++x)
                ASSERT_EQ(image->pixelAt(x, y), atOnce->pixelAt(x, y)) << x << "," << y;
        }
    }
    // Drawing code's way in decodes as well.
    const auto drawn = gfx::Image::imageWithDataDecodedWhenWanted(rgba).value();
    EXPECT_NE(drawn->cairoSurface(), nullptr);
    EXPECT_TRUE(drawn->isDecoded());
}

// Flipped left to right: each row's pixels in reverse order, at the same scale, with or without alpha,
// from an image not yet decoded too.
TEST(ImageTest, AFlippedImageHoldsEachRowReversed)
{
    const auto pending = gfx::Image::imageWithDataDecodedWhenWanted(makePNG(33, 17, PNG_COLOR_TYPE_RGB_ALPHA, 8), 2).value();
    const auto opaque = gfx::Image::imageWithData(makeJPEG(16, 8), 3).value();
    for (const auto& image : { pending, opaque }) {
        const auto flipped = image->imageWithHorizontallyFlippedPixels();
        ASSERT_EQ(flipped->pixelWidth(), image->pixelWidth());
        ASSERT_EQ(flipped->pixelHeight(), image->pixelHeight());
        EXPECT_EQ(flipped->scale(), image->scale());
        EXPECT_EQ(flipped->hasAlpha(), image->hasAlpha());
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x)
                ASSERT_EQ(flipped->pixelAt(x, y), image->pixelAt(image->pixelWidth() - 1 - x, y)) << x << "," << y;
        }
    }
}

TEST(ImageTest, AnImageDecodedWhenWantedNeedsAHeaderAndComesOutClearWhenItsPixelsDoNotDecode)
{
    const std::string rgba = makePNG(33, 17, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    struct Case {
        const char* label;
        std::string data;
        long code;
    };
    const Case cases[] = {
        { "empty", "", gfx::kImageErrorUnknownFormat },
        { "text", "<html>not an image</html>", gfx::kImageErrorUnknownFormat },
        { "PNG signature only", rgba.substr(0, 8), gfx::kImageErrorUndecodable },
        { "PNG cut in its header", rgba.substr(0, 20), gfx::kImageErrorUndecodable },
        { "PNG wider than a surface holds", makePNG(32768, 1, PNG_COLOR_TYPE_GRAY, 8), gfx::kImageErrorUndecodable },
        { "JPEG cut in its header", makeJPEG(64, 32).substr(0, 40), gfx::kImageErrorUndecodable },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = gfx::Image::imageWithDataDecodedWhenWanted(c.data);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().domain, gfx::kImageErrorDomain);
        EXPECT_EQ(result.error().code, c.code);
    }
    // A header that reads over pixels that do not: an image of the header's size, all clear.
    const auto cut = gfx::Image::imageWithDataDecodedWhenWanted(rgba.substr(0, rgba.size() / 2));
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut.value()->pixelWidth(), 33);
    EXPECT_EQ(cut.value()->pixelHeight(), 17);
    EXPECT_EQ(cut.value()->pixelAt(5, 5), gfx::Color::clear());
    EXPECT_EQ(cut.value()->pixelAt(32, 16), gfx::Color::clear());
}
