// Draws the launch splash's artwork: the night-sky background of the phone and the tablet and the
// "Quillmere" logo (a quill in a ring over the wordmark), each at 1x and 2x, as PNGs in a folder.
//
//     build/quillmere-splash-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

const gfx::Color kSkyTop = gfx::Color::rgb255(8, 12, 32);
const gfx::Color kSkyMiddle = gfx::Color::rgb255(20, 22, 58);
const gfx::Color kSkyBottom = gfx::Color::rgb255(44, 22, 60);
const gfx::Color kIvory = gfx::Color::rgb255(244, 236, 220);
const gfx::Color kGold = gfx::Color::rgb255(232, 182, 90);
const gfx::Color kDeepGold = gfx::Color::rgb255(176, 120, 44);

using Drawing = std::function<void(gfx::Context&, gfx::Size)>;

bool writeArtwork(const std::filesystem::path& folder, const std::string& name, gfx::Size size, bool opaque, const Drawing& draw)
{
    for (int scale : { 1, 2 }) {
        gfx::ImageContext canvas(size, opaque, scale);
        draw(canvas.context(), size);
        const auto file = folder / (name + (scale == 1 ? "" : "@" + std::to_string(scale) + "x") + ".png");
        auto written = canvas.image()->writePNGToFile(file);
        if (!written.ok()) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), written.error().localizedDescription().c_str());
            return false;
        }
        std::printf("%s (%zu bytes)\n", file.c_str(), written.value());
    }
    return true;
}

// Top to bottom, from a deep night blue to a dusky violet.
void drawBackground(gfx::Context& context, gfx::Size size)
{
    context.drawLinearGradient(gfx::Gradient({ kSkyTop, kSkyMiddle, kSkyBottom }, { 0, 0.55, 1 }), { 0, 0 }, { 0, size.height });
}

// A ring with a quill across it, and the wordmark under them.
void drawLogo(gfx::Context& context, gfx::Size size)
{
    const gfx::Point center { size.width / 2, 64 };
    const double radius = 44;

    context.setStrokeColor(kIvory);
    context.setLineWidth(4);
    context.strokePath(gfx::Path::ellipseInRect({ center.x - radius, center.y - radius, 2 * radius, 2 * radius }));

    // The feather: a leaf from the nib (lower left) to the tip (upper right), lit along its length.
    const gfx::Point nib { center.x - 30, center.y + 36 };
    const gfx::Point tip { center.x + 34, center.y - 40 };
    gfx::Path feather;
    feather.moveTo(nib);
    feather.addCurveTo({ center.x - 22, center.y - 6 }, { center.x + 2, center.y - 34 }, tip);
    feather.addCurveTo({ center.x + 20, center.y - 8 }, { center.x - 2, center.y + 18 }, nib);
    feather.closePath();
    context.saveGState();
    context.clipToPath(feather);
    context.drawLinearGradient(gfx::Gradient({ kDeepGold, kGold }), nib, tip);
    context.restoreGState();
    // Its shaft, and the nib's stroke below the ring.
    gfx::Path shaft;
    shaft.moveTo(nib);
    shaft.addQuadCurveTo({ center.x + 2, center.y - 6 }, tip);
    context.setStrokeColor(kIvory);
    context.setLineWidth(1.5);
    context.strokePath(shaft);
    gfx::Path stroke;
    stroke.moveTo(nib);
    stroke.lineTo({ nib.x - 8, nib.y + 10 });
    context.setLineWidth(2.5);
    context.strokePath(stroke);

    const gfx::Font font = gfx::Font::fontWithName("DejaVuSerif-Bold", 40).value_or(gfx::Font::boldSystemFontOfSize(40));
    const std::string wordmark = "Quillmere";
    const auto textSize = gfx::TextLayout::sizeOfText(wordmark, font);
    context.drawString(wordmark, { (size.width - textSize.width) / 2, size.height - textSize.height - 6 }, font, kIvory);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const gfx::Size logo { 289, 186 };
    const bool written = writeArtwork(folder, "splash-bg-phone", { 375, 667 }, true, drawBackground)
        && writeArtwork(folder, "splash-bg-tablet", { 1024, 768 }, true, drawBackground)
        && writeArtwork(folder, "splash-lg-phone", logo, false, drawLogo)
        && writeArtwork(folder, "splash-lg-tablet", logo, false, drawLogo);
    return written ? 0 : 1;
}
