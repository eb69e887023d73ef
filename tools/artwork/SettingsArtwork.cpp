// Draws the settings list's artwork, each picture at 1x and 2x, as PNGs in a folder:
//
//   "ui-icon-caret-grey"   the grey chevron at the right of every settings row
//   "ad_choices_icon"      the ad-choices mark after the "Ad Choices" title: a blue play-shaped
//                          triangle holding a white "i"
//
//     build/quillmere-settings-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "tools/artwork/ArtworkFile.h"

#include <filesystem>

namespace {

const gfx::Color kCaretGrey = gfx::Color::rgb255(199, 199, 204);
const gfx::Color kAdChoicesBlue = gfx::Color::rgb255(0, 174, 205);

void drawCaret(gfx::Context& context, gfx::Size size)
{
    gfx::Path chevron;
    chevron.moveTo({ 1.5, 1.5 });
    chevron.lineTo({ size.width - 1.5, size.height / 2 });
    chevron.lineTo({ 1.5, size.height - 1.5 });
    context.setStrokeColor(kCaretGrey);
    context.setLineWidth(2);
    context.setLineCap(gfx::LineCap::Round);
    context.setLineJoin(gfx::LineJoin::Round);
    context.strokePath(chevron);
}

void drawAdChoices(gfx::Context& context, gfx::Size size)
{
    const double u = size.width / 16;
    gfx::Path triangle;
    triangle.moveTo({ 1.5 * u, 1 * u });
    triangle.lineTo({ 15 * u, 8 * u });
    triangle.lineTo({ 1.5 * u, 15 * u });
    triangle.closePath();
    context.setFillColor(kAdChoicesBlue);
    context.fillPath(triangle);
    // The "i": a dot over a bar.
    context.setFillColor(gfx::Color::whiteColor());
    gfx::Path dot;
    dot.addEllipseInRect({ 4.2 * u, 4 * u, 2 * u, 2 * u });
    context.fillPath(dot);
    context.fillRect({ 4.5 * u, 7 * u, 1.4 * u, 5 * u });
}

} // namespace

int main(int argc, char** argv)
{
    const auto output = artwork::outputFolder(argc, argv);
    if (!output)
        return 2;
    const std::filesystem::path& folder = *output;
    const bool written = artwork::writeArtwork(folder, "ui-icon-caret-grey", { 8, 13 }, false, drawCaret)
        && artwork::writeArtwork(folder, "ad_choices_icon", { 16, 16 }, false, drawAdChoices);
    return written ? 0 : 1;
}
