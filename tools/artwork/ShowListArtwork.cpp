// Draws the play glyph of the show lists' rows, at 1x and 2x, as PNGs in a folder:
//
//   "ShowLists-PlayButton"   a white play triangle in a thin white ring, centred on the rows'
//                            thumbnails (the rows give it a drop shadow)
//
//     build/quillmere-show-list-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "tools/artwork/ArtworkFile.h"

#include <filesystem>

namespace {

void drawListPlay(gfx::Context& context, gfx::Size size)
{
    const double u = size.width / 28;
    context.setStrokeColor(gfx::Color::whiteColor());
    context.setLineWidth(1.5 * u);
    context.strokePath(gfx::Path::ellipseInRect({ 1 * u, 1 * u, 26 * u, 26 * u }));
    gfx::Path triangle;
    triangle.moveTo({ 11 * u, 8.5 * u });
    triangle.lineTo({ 20 * u, 14 * u });
    triangle.lineTo({ 11 * u, 19.5 * u });
    triangle.closePath();
    context.setFillColor(gfx::Color::whiteColor());
    context.fillPath(triangle);
}

} // namespace

int main(int argc, char** argv)
{
    const auto output = artwork::outputFolder(argc, argv);
    if (!output)
        return 2;
    const std::filesystem::path& folder = *output;
    return artwork::writeArtwork(folder, "ShowLists-PlayButton", { 28, 28 }, false, drawListPlay) ? 0 : 1;
}
