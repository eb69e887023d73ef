// Draws the Instagram card's and page's artwork, each picture at 1x and 2x, as PNGs in a folder:
//
//   "ShowFeed-InstagramIcon"                   the small dark camera mark beside "Instagram" and
//                                              in the page's footer: a rounded square outline with
//                                              a round lens and a dot for the viewfinder
//   "ShowFeedModule-InstagramThumbnaiExample"  the example profile picture every post's page is
//                                              given (and keeps hidden): a head and shoulders on a
//                                              teal ground
//
//     build/quillmere-instagram-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "tools/artwork/ArtworkFile.h"

#include <filesystem>

namespace {

const gfx::Color kMarkDark = gfx::Color::rgb255(37, 37, 37);
const gfx::Color kAccent = gfx::Color::rgb255(9, 183, 194);

void drawCameraMark(gfx::Context& context, gfx::Size size)
{
    const double w = size.width, h = size.height;
    const double line = 1.4;
    context.setStrokeColor(kMarkDark);
    context.setLineWidth(line);
    context.strokePath(gfx::Path::roundedRect({ line / 2, line / 2, w - line, h - line }, w * 0.28));
    const double lens = w * 0.44;
    context.strokePath(gfx::Path::ellipseInRect({ (w - lens) / 2, (h - lens) / 2, lens, lens }));
    context.setFillColor(kMarkDark);
    const double dot = w * 0.14;
    context.fillEllipseInRect({ w * 0.72 - dot / 2, h * 0.26 - dot / 2, dot, dot });
}

void drawExampleProfile(gfx::Context& context, gfx::Size size)
{
    const double w = size.width, h = size.height;
    context.setFillColor(kAccent);
    context.fillRect({ 0, 0, w, h });
    context.setFillColor(gfx::Color::whiteColor());
    const double head = w * 0.38;
    context.fillEllipseInRect({ (w - head) / 2, h * 0.18, head, head });
    context.fillEllipseInRect({ w * 0.16, h * 0.62, w * 0.68, h * 0.7 });
}

} // namespace

int main(int argc, char** argv)
{
    const auto output = artwork::outputFolder(argc, argv);
    if (!output)
        return 2;
    const std::filesystem::path& folder = *output;
    const bool written = artwork::writeArtwork(folder, "ShowFeed-InstagramIcon", { 14, 14 }, false, drawCameraMark)
        && artwork::writeArtwork(folder, "ShowFeedModule-InstagramThumbnaiExample", { 46, 46 }, true, drawExampleProfile);
    return written ? 0 : 1;
}
