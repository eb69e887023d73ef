// Bitmap images: decoded PNG or JPEG data, named resources of the application, or the result of
// drawing into an image context. An image has a size in points and a scale (pixels per point), so a
// 2x image of 100 x 50 points holds 200 x 100 pixels. Images are immutable and shared
// (std::shared_ptr<Image>; an empty pointer is "no image"); pixels are 8-bit premultiplied ARGB in
// cairo's layout, read back unpremultiplied through pixelAt().
//
// Named images ("splash", "HomeHero-underline") are looked up in resources/images of the source tree,
// then in resources/images and the folder next to the executable. A name without extension tries the
// variant for the main screen's scale ("name@2x.png" on the 2x phone and tablet) first, then
// "name.png", the other scales and ".jpg". Named images are decoded once and kept for the life of
// the process (for each screen scale).
#pragma once

#include "platform/foundation/Error.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class ScaledCopies;

inline constexpr std::string_view kImageErrorDomain = "QMImageErrorDomain";
enum ImageErrorCode : long {
    kImageErrorUnknownFormat = 1, // neither PNG nor JPEG
    kImageErrorUndecodable = 2, // the format was recognised but the data is damaged or unsupported
    kImageErrorFileUnreadable = 3,
    kImageErrorWriteFailed = 4,
    kImageErrorEmpty = 5, // an image without pixels cannot be encoded
    kImageErrorTooLarge = 6, // more pixels than kMaximumPixelCount
};

// The most pixels a decoded picture may have, whatever its shape: 4096 x 4096, 64 MiB of pixels.
// The largest screen, the tablet's 1024 x 768 points, is 4096 x 3072 pixels at the largest window
// scale (4); a 16:9 picture filling that height is 5461 x 3072, still within the bound. A larger
// picture (a file of a megabyte or two can describe gigabytes of pixels) is refused from its header,
// before any memory is taken for it.
inline constexpr std::int64_t kMaximumPixelCount = std::int64_t { 4096 } * 4096;

// How hard PNG encoding works at making the file small. Fast (one filter, the lowest zlib level) is
// several times quicker and a little larger: snapshots and screens. Small (the filters chosen row by
// row, zlib's default level) suits files that are kept, such as committed artwork.
enum class PNGCompression {
    Fast,
    Small,
};

class Image {
public:
    // Decodes PNG or JPEG data, told apart by their signatures. `scale` is the number of pixels per
    // point (> 0).
    static fnd::Result<std::shared_ptr<Image>> imageWithData(std::string_view data, double scale = 1);
    // The image of data already known to decode (a file the image cache checked when it came), of
    // which only the size is read now: the pixels are decoded the first time anything wants them
    // (drawing, scaling, reading, encoding), on the thread that wants them. A picture that is never
    // drawn (a row below the first screen, a carousel's page never turned to) holds its compressed
    // bytes only; a decoded one keeps them too, for imageDecodedAgainWhenWanted. Errors: as
    // imageWithData's for data whose size does not read; data that does not decode after all gives
    // a clear image of that size, and a log line.
    static fnd::Result<std::shared_ptr<Image>> imageWithDataDecodedWhenWanted(std::string data, double scale = 1);
    // Reads and decodes a file; the scale comes from an "@2x"/"@3x" suffix of the file's stem, else 1.
    static fnd::Result<std::shared_ptr<Image>> imageWithContentsOfFile(const std::filesystem::path& path);
    // Whether the data (or the file) decodes as imageWithData decodes it, without keeping its pixels:
    // a PNG of the common kind is inflated whole and its rows' filters read, any other runs through
    // the decoder a row at a time. Nothing when it decodes, else the error imageWithData would answer
    // (a check that a download is a whole picture). A picture of more than kMaximumPixelCount pixels
    // is refused from its header, a PNG with a chunk whose length claims more than the data holds
    // (or than PNG allows) from that length, and a PNG whose compressed rows inflate to more than its
    // header's size once that size is passed: no check takes more time or memory than the largest
    // picture allowed.
    static std::optional<fnd::Error> decodingErrorOfData(std::string_view data);
    static std::optional<fnd::Error> decodingErrorOfFile(const std::filesystem::path& path);
    // A named resource image, or nothing when no such resource exists or it does not decode.
    static std::shared_ptr<Image> imageNamed(std::string_view name);
    // An image filled with one colour (placeholders and tests).
    static std::shared_ptr<Image> imageWithColor(Color color, Size size, double scale = 1);
    // Adopts a cairo image surface (ARGB32 or RGB24) holding the pixels; drawing code only.
    static std::shared_ptr<Image> imageWithSurface(cairo_surface_t* surface, double scale, std::optional<std::string> name = {});

    // The same pixels at another scale (> 0), so of another size in points; the pixels are shared.
    std::shared_ptr<Image> imageWithScale(double scale) const;
    // A copy with its columns in reverse order (left and right swapped), at the same scale.
    std::shared_ptr<Image> imageWithHorizontallyFlippedPixels() const;

    // The scale of the main screen (the device's, fnd::Device::screenScale()): the preferred variant
    // of named images and the scale of image contexts opened with scale 0.
    static double mainScreenScale();
    // Forgets the named images kept so far, as the platform does when memory runs low: the next
    // imageNamed() decodes its file again. Images in use stay valid.
    static void purgeNamedImages();
    // Forgets one named image (at every scale) the same way: a picture used once, such as a launch
    // screen's, need not stay for the life of the process.
    static void purgeNamedImage(std::string_view name);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const { return { m_pixelWidth / m_scale, m_pixelHeight / m_scale }; }
    double scale() const { return m_scale; }
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }
    // The resource name of a named image ("splash"), nothing for others.
    const std::optional<std::string>& name() const { return m_name; }
    bool hasAlpha() const;
    // Whether the pixels are decoded: false for an image of imageWithDataDecodedWhenWanted that
    // nothing has drawn or read yet.
    bool isDecoded() const;
    // The same picture in a new image (same data, size and scale) whose pixels are decoded again when
    // wanted: a holder that no longer shows the picture trades this image for it, so that the pixels
    // go once nothing holds this one (pixels handed out stay valid while their image lives). Nothing
    // for an image not made by imageWithDataDecodedWhenWanted (no data to decode again).
    std::shared_ptr<Image> imageDecodedAgainWhenWanted() const;
    // Whether imageDecodedAgainWhenWanted answers an image.
    bool canBeDecodedAgain() const { return m_pending != nullptr; }
    // The bytes the decoded pixels take; zero while they are not decoded.
    std::size_t decodedBytes() const;

    // The colour of one pixel, unpremultiplied; clear outside the image.
    Color pixelAt(int x, int y) const;
    // The colour of the pixel under a point (points, not pixels).
    Color colorAtPoint(Point point) const;

    // PNG encoding of the pixels: 8-bit RGBA, or RGB for an image without alpha.
    fnd::Result<std::string> pngData(PNGCompression compression = PNGCompression::Fast) const;
    // Writes the PNG encoding to a file (via a temporary file and a rename); answers the bytes written.
    fnd::Result<std::size_t> writePNGToFile(const std::filesystem::path& path, PNGCompression compression = PNGCompression::Fast) const;

    // The pixels, for drawing code: never draw into it. Decodes them when they are not yet.
    cairo_surface_t* cairoSurface() const { return pixels(); }

    // The pixels at a size in pixels, for drawing code that shows the image at another size than its
    // own: made on the first call for that size through cairo's good filter (a box filter over every
    // pixel when shrinking, bilinear near the image's own size and when enlarging) and kept for the
    // next ones, so that a picture drawn frame after frame at one size is scaled once. Each image
    // keeps the few sizes last asked for, and all images together at most scaledCopiesBudget() bytes
    // of copies (the least recently used go first). A shrunk size not kept is made from the smallest
    // kept copy at least as large, else from the pixels. The image's own size answers the pixels
    // themselves; a copy larger than the whole budget is not made (nothing is answered). The answer
    // holds a reference of its own (cairo_surface_destroy it); never draw into it. Any thread.
    // `best`: made from the pixels through cairo's best filter instead (high-quality drawing), kept
    // apart from the others.
    cairo_surface_t* surfaceAtSize(int pixelWidth, int pixelHeight, bool best = false) const;
    // The same for a size smaller than the image in either direction; a size not smaller than the
    // image in both answers the pixels themselves.
    cairo_surface_t* scaledSurface(int pixelWidth, int pixelHeight) const;
    // The sizes of the copies kept now, the most recently used first.
    std::vector<std::pair<int, int>> scaledSizes() const;
    static constexpr std::size_t kMaximumScaledCopies = 3;
    // The bytes all images' scaled copies may take together, and what they take now. Setting a
    // smaller budget drops the least recently used copies at once; answers the budget before.
    static std::size_t scaledCopiesBudget();
    static std::size_t setScaledCopiesBudget(std::size_t bytes);
    static std::size_t scaledCopiesBytes();
    // Lets go of the copies a screen's drawing no longer needs (a closed screen's, the sizes a
    // transition passed through): every copy but each image's most recently used one, and that one
    // too when it has not been used for `idle` or the image was drawn at its own size since (a
    // screen that shrank a little behind another and stands at its size again). A size drawn again
    // is made again. Answers the bytes given up.
    static std::size_t dropScaledCopiesNotInUse(std::chrono::steady_clock::duration idle);
    static constexpr std::size_t kDefaultScaledCopiesBudget = std::size_t { 48 } << 20;

private:
    friend class ScaledCopies;
    struct PendingPixels;
    Image(cairo_surface_t* surface, double scale, std::optional<std::string> name);
    Image(std::shared_ptr<PendingPixels> pending, int pixelWidth, int pixelHeight, double scale);
    cairo_surface_t* pixels() const;

    cairo_surface_t* m_surface = nullptr; // none while the pixels are pending
    // The data and, once decoded, the pixels of an image decoded when wanted (shared with the same
    // image at other scales).
    std::shared_ptr<PendingPixels> m_pending;
    double m_scale = 1;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    std::optional<std::string> m_name;
    // Handles of this image's scaled copies (kept by one store for all images), the most recently
    // used first; guarded by the store's lock.
    mutable std::vector<std::uint64_t> m_scaled;
    // When the image was last drawn at its own size (steady clock ticks; zero: never).
    mutable std::atomic<std::int64_t> m_drawnWhole { 0 };
};

using ImagePtr = std::shared_ptr<Image>;

} // namespace gfx
