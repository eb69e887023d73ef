// Draws the gallery card's and the gallery page's artwork, each picture at 1x and 2x, as PNGs in a
// folder:
//
//   "ShowFeed-GalleryPhotoBackground"  the card's frame around the thumbnail: a white mount with a
//                                      soft shadow, the photo square (0.93 of its side) left clear
//   "GalleryFooter-Protection-Phone"   the shade behind the page's footer text: clear at the top,
//   "GalleryFooter-Protection-Tablet"  darkening to near black at the bottom
//   "GalleryFooter-line"               the thin light rule between the count and the caption
//   "GalleryFooter-ShareIcon"          the white share mark (a tray with an arrow out of it)
//
//     build/quillmere-gallery-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "platform/graphics/Color.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Path.h"
#include "tools/artwork/ArtworkFile.h"

#include <filesystem>

namespace {

void drawPhotoFrame(gfx::Context& context, gfx::Size size)
{
    const double side = size.width;
    const double inset = side * 0.035; // leaves the photo square (0.93 of the side) inside the mount
    context.saveGState();
    context.setShadow(gfx::Shadow { { 0, 1.5 }, 4, gfx::Color::black().withAlpha(0.3) });
    context.setFillColor(gfx::Color::whiteColor());
    context.fillRect({ inset * 0.4, inset * 0.4, side - inset * 0.8, side - inset * 0.8 });
    context.restoreGState();
    context.setFillColor(gfx::Color::rgb255(225, 225, 228));
    context.fillRect({ inset - 0.5, inset - 0.5, side - 2 * inset + 1, side - 2 * inset + 1 });
}

void drawProtection(gfx::Context& context, gfx::Size size)
{
    const gfx::Gradient shade({ gfx::Color::black().withAlpha(0), gfx::Color::black().withAlpha(0.55), gfx::Color::black().withAlpha(0.85) },
        { 0, 0.45, 1 });
    context.drawLinearGradient(shade, { 0, 0 }, { 0, size.height });
}

void drawLine(gfx::Context& context, gfx::Size size)
{
    context.setFillColor(gfx::Color::whiteColor().withAlpha(0.6));
    context.fillRect({ 0, 0, size.width, size.height });
}

void drawShare(gfx::Context& context, gfx::Size size)
{
    artwork::drawShareMark(context, size, gfx::Color::whiteColor());
}

} // namespace

int main(int argc, char** argv)
{
    const auto output = artwork::outputFolder(argc, argv);
    if (!output)
        return 2;
    const std::filesystem::path& folder = *output;
    const bool written = artwork::writeArtwork(folder, "ShowFeed-GalleryPhotoBackground", { 200, 200 }, false, drawPhotoFrame)
        && artwork::writeArtwork(folder, "GalleryFooter-Protection-Phone", { 375, 220 }, false, drawProtection)
        && artwork::writeArtwork(folder, "GalleryFooter-Protection-Tablet", { 1024, 240 }, false, drawProtection)
        && artwork::writeArtwork(folder, "GalleryFooter-line", { 315, 1 }, false, drawLine)
        && artwork::writeArtwork(folder, "GalleryFooter-ShareIcon", { 17, 22 }, false, drawShare);
    return written ? 0 : 1;
}
