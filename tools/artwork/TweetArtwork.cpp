// Draws the tweet card's and the tweet page's artwork, each picture at 1x and 2x, as PNGs in a folder:
//
//   "ShowFeed-TwitterLogo"          the small blue post mark beside "TWEET" and in the page's footer:
//                                   a speech bubble with three lines of text
//   "ShowFeed-BrushStrokeLeft"      a white brush edge laid over the photo's left side (the text on
//                                   its left), ragged towards the photo
//   "ShowFeed-BrushStrokeRight"     the same edge for the photo's right side, ragged to the left
//   "ShowFeedModule-TwitterArrow"   the accent-coloured hooked arrow before the page's text
//   "ShowFeedModule-ShareButton"    the grey share mark (a tray with an arrow out of it)
//
//     build/quillmere-tweet-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "tools/artwork/ArtworkFile.h"

#include <cmath>
#include <filesystem>

namespace {

const gfx::Color kPostBlue = gfx::Color::rgb255(64, 156, 230);
const gfx::Color kAccent = gfx::Color::rgb255(9, 183, 194);
const gfx::Color kShareGrey = gfx::Color::rgb255(153, 153, 153);

void drawPostMark(gfx::Context& context, gfx::Size size)
{
    const double w = size.width, h = size.height;
    gfx::Path bubble;
    bubble.addRoundedRect({ 0.5, 0.5, w - 1, h - 4 }, 2.5);
    gfx::Path tail;
    tail.moveTo({ 3, h - 4 });
    tail.lineTo({ 3, h - 0.5 });
    tail.lineTo({ 7, h - 4 });
    tail.closePath();
    context.setFillColor(kPostBlue);
    context.fillPath(bubble);
    context.fillPath(tail);
    context.setFillColor(gfx::Color::whiteColor());
    for (int line = 0; line < 3; ++line)
        context.fillRect({ 3, 2.5 + line * 2.2, line == 2 ? w - 8 : w - 6, 1.1 });
}

// A white band whose edge towards the photo wanders in and out; `raggedOnTheRight` says which
// edge that is.
void drawBrushStroke(gfx::Context& context, gfx::Size size, bool raggedOnTheRight)
{
    const double w = size.width, h = size.height;
    constexpr int kSteps = 48;
    gfx::Path stroke;
    const double solid = raggedOnTheRight ? 0 : w;
    stroke.moveTo({ solid, 0 });
    for (int step = 0; step <= kSteps; ++step) {
        const double y = h * step / kSteps;
        // Two waves and a fixed jitter: the same edge every time it is drawn.
        const double wander = 0.87 + 0.07 * std::sin(y * 0.21) + 0.04 * std::sin(y * 0.67 + 1.3) + ((step * 7) % 5 - 2) * 0.01;
        const double x = raggedOnTheRight ? w * wander : w * (1 - wander);
        stroke.lineTo({ x, y });
    }
    stroke.lineTo({ solid, h });
    stroke.closePath();
    context.setFillColor(gfx::Color::whiteColor());
    context.fillPath(stroke);
}

void drawArrow(gfx::Context& context, gfx::Size size)
{
    const double w = size.width, h = size.height;
    gfx::Path hook;
    hook.moveTo({ 3, 1.5 });
    hook.lineTo({ 3, h - 7 });
    hook.addQuadCurveTo({ 3, h - 4 }, { 6, h - 4 });
    hook.lineTo({ w - 3, h - 4 });
    context.setStrokeColor(kAccent);
    context.setLineWidth(2);
    context.setLineCap(gfx::LineCap::Round);
    context.setLineJoin(gfx::LineJoin::Round);
    context.strokePath(hook);
    gfx::Path head;
    head.moveTo({ w - 7, h - 8 });
    head.lineTo({ w - 3, h - 4 });
    head.lineTo({ w - 7, h - 0.5 });
    context.strokePath(head);
}

void drawShare(gfx::Context& context, gfx::Size size)
{
    artwork::drawShareMark(context, size, kShareGrey);
}

} // namespace

int main(int argc, char** argv)
{
    const auto output = artwork::outputFolder(argc, argv);
    if (!output)
        return 2;
    const std::filesystem::path& folder = *output;
    const bool written = artwork::writeArtwork(folder, "ShowFeed-TwitterLogo", { 15, 13 }, false, drawPostMark)
        && artwork::writeArtwork(folder, "ShowFeed-BrushStrokeLeft", { 8, 160 }, false,
            [](gfx::Context& context, gfx::Size size) { drawBrushStroke(context, size, /*raggedOnTheRight=*/true); })
        && artwork::writeArtwork(folder, "ShowFeed-BrushStrokeRight", { 8, 160 }, false,
            [](gfx::Context& context, gfx::Size size) { drawBrushStroke(context, size, /*raggedOnTheRight=*/false); })
        && artwork::writeArtwork(folder, "ShowFeedModule-TwitterArrow", { 19, 18 }, false, drawArrow)
        && artwork::writeArtwork(folder, "ShowFeedModule-ShareButton", { 17, 22 }, false, drawShare);
    return written ? 0 : 1;
}
