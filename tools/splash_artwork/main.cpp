// Draws the application's own artwork, each picture at 1x and 2x, as PNGs in a folder: the launch
// splash's night-sky background of the phone and the tablet and its "Quillmere" logo (a quill in a
// ring over the wordmark), and the 16 frames of the lens flare a show page's hero plays over its
// poster as the page opens ("flare_00000" to "flare_00015", transparent); the sign-in screens' bar
// icons ("ui-icon-back-color", "ui_icon_search-color"), the in-app browser's ("ui-icon-back-grey",
// "ui-icon-forward-color"/"-grey", "ui_icon_webview_refresh-color"), the TV-provider page's check
// mark ("ui-icon-check") and the provider grid's built-in logos
// ("logo-...-color": plain badges, each an emblem and the provider's id in a colour of its own);
// the home hero's title underline ("HomeHero-underline": a white brush stroke, full at its left end
// and tapering to the right, drawn mirrored under each line of a title).
//
//     build/quillmere-splash-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "tools/artwork/ArtworkFile.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>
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

using artwork::Drawing;
using artwork::writeArtwork;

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

// The flare: a warm glow with a bright core, a horizontal streak, six rays and three faint ghosts
// on the line through the picture's centre. It brightens from nothing to its peak at the seventh
// frame and has almost faded by the last; the first frame is empty, as the hero goes on showing it
// once the flare has played.
constexpr int kFlareFrames = 16;
const gfx::Color kFlareWhite = gfx::Color::rgb255(255, 250, 238);
const gfx::Color kFlareGold = gfx::Color::rgb255(255, 198, 112);
const gfx::Color kFlareAmber = gfx::Color::rgb255(232, 118, 40);

gfx::Color mix(gfx::Color from, gfx::Color to, double fraction)
{
    auto channel = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return gfx::Color::rgba(channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue), channel(from.alpha, to.alpha));
}

// A round glow whose opacity falls off as a gaussian of the distance from its centre: discs from the
// largest to the smallest, each just opaque enough that the discs over a point add up to the glow's
// opacity there.
void drawGlow(gfx::Context& context, gfx::Point center, double radius, double peak)
{
    constexpr int kRings = 12;
    auto opacity = [&](int ring) {
        const double distance = radius * ring / kRings;
        return ring > kRings ? 0.0 : peak * std::exp(-3.5 * (distance / radius) * (distance / radius));
    };
    for (int ring = kRings; ring >= 1; --ring) {
        const double alpha = 1 - (1 - opacity(ring)) / (1 - opacity(ring + 1));
        const double fraction = static_cast<double>(ring) / kRings;
        const gfx::Color color = fraction < 0.4 ? mix(kFlareWhite, kFlareGold, fraction / 0.4) : mix(kFlareGold, kFlareAmber, (fraction - 0.4) / 0.6);
        const double r = radius * fraction;
        context.setFillColor(color.withAlpha(alpha));
        context.fillEllipseInRect({ center.x - r, center.y - r, 2 * r, 2 * r });
    }
}

void drawFlare(gfx::Context& context, gfx::Size size, int frame)
{
    const double progress = static_cast<double>(frame) / kFlareFrames;
    const double strength = std::sin(M_PI * std::pow(progress, 0.75));
    if (strength <= 0.001)
        return;
    const gfx::Point center { size.width * (0.62 + 0.08 * progress), size.height * 0.36 };

    drawGlow(context, center, size.height * (0.24 + 0.14 * strength), 0.85 * strength);

    // The streak: flat bands across the glow, shorter and brighter towards its middle.
    for (int band = 0; band < 4; ++band) {
        const double halfLength = size.width * (0.18 + 0.32 * strength) * (1 - 0.22 * band);
        const double halfHeight = 2.4 - 0.4 * band;
        context.setFillColor(mix(kFlareGold, kFlareWhite, band / 3.0).withAlpha(0.25 * strength));
        context.fillEllipseInRect({ center.x - halfLength, center.y - halfHeight, 2 * halfLength, 2 * halfHeight });
    }

    // Six thin rays, long and short in turn, narrowing to their tips and turning slowly as the flare
    // plays.
    for (int ray = 0; ray < 6; ++ray) {
        const double angle = ray * M_PI / 3 + 0.3 + 0.35 * progress;
        const double length = size.height * (ray % 2 ? 0.3 : 0.46) * (0.6 + 0.4 * strength);
        const gfx::Point tip { center.x + length * std::cos(angle), center.y + length * std::sin(angle) };
        const double halfWidth = 1.6;
        const gfx::Point side { -std::sin(angle) * halfWidth, std::cos(angle) * halfWidth };
        gfx::Path path;
        path.moveTo({ center.x + side.x, center.y + side.y });
        path.lineTo(tip);
        path.lineTo({ center.x - side.x, center.y - side.y });
        path.closePath();
        context.setFillColor(kFlareWhite.withAlpha(0.45 * strength));
        context.fillPath(path);
    }

    // The core.
    const double core = 3 + 4 * strength;
    context.setFillColor(kFlareWhite.withAlpha(std::min(1.0, 1.2 * strength)));
    context.fillEllipseInRect({ center.x - core, center.y - core, 2 * core, 2 * core });

    // Ghosts: faint tinted discs with a brighter rim on the far side of the picture's centre.
    const gfx::Point toMiddle { size.width / 2 - center.x, size.height / 2 - center.y };
    struct Ghost {
        double distance;
        double radius;
        gfx::Color tint;
    };
    for (const auto& ghost : { Ghost { 1.6, 7, gfx::Color::rgb255(130, 210, 225) }, Ghost { 2.3, 14, gfx::Color::rgb255(175, 145, 235) },
             Ghost { 3.1, 5, gfx::Color::rgb255(160, 225, 165) } }) {
        const gfx::Rect disc { center.x + toMiddle.x * ghost.distance - ghost.radius, center.y + toMiddle.y * ghost.distance - ghost.radius,
            2 * ghost.radius, 2 * ghost.radius };
        context.setFillColor(ghost.tint.withAlpha(0.16 * strength));
        context.fillEllipseInRect(disc);
        context.setStrokeColor(ghost.tint.withAlpha(0.3 * strength));
        context.setLineWidth(1);
        context.strokePath(gfx::Path::ellipseInRect(disc));
    }
}

// The sign-in screens' teal, on the white navigation bar.
const gfx::Color kBarIconTeal = gfx::Color::rgb255(9, 183, 194);

// The same bar icons greyed out, for a button that cannot be used.
const gfx::Color kBarIconGrey = gfx::Color::rgb255(190, 190, 190);

// A chevron pointing left (back) or right (forward).
void drawChevron(gfx::Context& context, gfx::Size size, gfx::Color color, bool pointsLeft)
{
    const double tip = pointsLeft ? 0.32 : 0.68;
    const double ends = pointsLeft ? 0.62 : 0.38;
    gfx::Path chevron;
    chevron.moveTo({ size.width * ends, size.height * 0.2 });
    chevron.lineTo({ size.width * tip, size.height * 0.5 });
    chevron.lineTo({ size.width * ends, size.height * 0.8 });
    context.setStrokeColor(color);
    context.setLineWidth(2.5);
    context.strokePath(chevron);
}

void drawBackIcon(gfx::Context& context, gfx::Size size)
{
    drawChevron(context, size, kBarIconTeal, true);
}

// The browser's reload look: a circular arrow, open at the top right, its head at the gap.
void drawReloadIcon(gfx::Context& context, gfx::Size size)
{
    const double pi = 3.14159265358979323846;
    const gfx::Point centre { size.width / 2, size.height / 2 };
    const double radius = size.width * 0.36;
    gfx::Path arc;
    arc.addArc(centre, radius, -pi * 0.3, pi * 1.45, true);
    context.setStrokeColor(kBarIconTeal);
    context.setLineWidth(2);
    context.strokePath(arc);
    // The arrowhead at the arc's start, pointing along it.
    const gfx::Point end { centre.x + radius * std::cos(-pi * 0.3), centre.y + radius * std::sin(-pi * 0.3) };
    gfx::Path head;
    head.moveTo({ end.x - size.width * 0.26, end.y - size.height * 0.04 });
    head.lineTo({ end.x + size.width * 0.02, end.y + size.height * 0.02 });
    head.lineTo({ end.x + size.width * 0.06, end.y - size.height * 0.26 });
    head.closePath();
    context.setFillColor(kBarIconTeal);
    context.fillPath(head);
}

// A check mark in a teal disc: the TV-provider page's sign that the viewer is verified.
void drawCheckIcon(gfx::Context& context, gfx::Size size)
{
    context.setFillColor(kBarIconTeal);
    context.fillEllipseInRect({ 1, 1, size.width - 2, size.height - 2 });
    gfx::Path tick;
    tick.moveTo({ size.width * 0.28, size.height * 0.52 });
    tick.lineTo({ size.width * 0.44, size.height * 0.68 });
    tick.lineTo({ size.width * 0.73, size.height * 0.36 });
    context.setStrokeColor(gfx::Color::whiteColor());
    context.setLineWidth(size.width * 0.1);
    context.strokePath(tick);
}

// A brush stroke along the image: full height at the left, a slight rise in the middle, and a
// frayed tip at the right.
void drawUnderline(gfx::Context& context, gfx::Size size)
{
    const double w = size.width;
    const double h = size.height;
    gfx::Path stroke;
    stroke.moveTo({ 0, h * 0.15 });
    stroke.addCurveTo({ w * 0.35, 0 }, { w * 0.7, h * 0.1 }, { w, h * 0.4 });
    stroke.addQuadCurveTo({ w * 0.9, h * 0.55 }, { w * 0.97, h * 0.65 });
    stroke.addCurveTo({ w * 0.7, h * 0.75 }, { w * 0.35, h }, { 0, h * 0.9 });
    stroke.closePath();
    context.setFillColor(gfx::Color::whiteColor());
    context.fillPath(stroke);
}

// A magnifier: a lens and its handle.
void drawSearchIcon(gfx::Context& context, gfx::Size size)
{
    const double lens = size.width * 0.52;
    const gfx::Rect ring { size.width * 0.16, size.height * 0.16, lens, lens };
    context.setStrokeColor(kBarIconTeal);
    context.setLineWidth(2.2);
    context.strokePath(gfx::Path::ellipseInRect(ring));
    gfx::Path handle;
    handle.moveTo({ ring.maxX() - lens * 0.12, ring.maxY() - lens * 0.12 });
    handle.lineTo({ size.width * 0.86, size.height * 0.86 });
    context.setLineWidth(3);
    context.strokePath(handle);
}

enum class Emblem { Circle, Square, Triangle, Diamond, Ring, Bars, Wave, Star };

struct ProviderBadge {
    const char* imageName;
    const char* label;
    gfx::Color color;
    Emblem emblem;
};

void drawEmblem(gfx::Context& context, Emblem emblem, gfx::Rect box, gfx::Color color)
{
    const gfx::Point c { box.midX(), box.midY() };
    const double r = box.width() / 2;
    context.setFillColor(color);
    context.setStrokeColor(color);
    context.setLineWidth(3);
    gfx::Path path;
    switch (emblem) {
    case Emblem::Circle:
        context.fillEllipseInRect(box);
        return;
    case Emblem::Square:
        context.fillPath(gfx::Path::roundedRect(box, 4));
        return;
    case Emblem::Ring:
        context.strokePath(gfx::Path::ellipseInRect({ box.x() + 2, box.y() + 2, box.width() - 4, box.height() - 4 }));
        return;
    case Emblem::Triangle:
        path.moveTo({ c.x, box.y() });
        path.lineTo({ box.maxX(), box.maxY() });
        path.lineTo({ box.x(), box.maxY() });
        break;
    case Emblem::Diamond:
        path.moveTo({ c.x, box.y() });
        path.lineTo({ box.maxX(), c.y });
        path.lineTo({ c.x, box.maxY() });
        path.lineTo({ box.x(), c.y });
        break;
    case Emblem::Bars:
        for (int bar = 0; bar < 3; ++bar)
            path.addRect({ box.x() + bar * r * 0.7, box.maxY() - r * (0.8 + 0.6 * bar), r * 0.5, r * (0.8 + 0.6 * bar) });
        context.fillPath(path);
        return;
    case Emblem::Wave:
        path.moveTo({ box.x(), c.y });
        path.addCurveTo({ box.x() + r * 0.6, box.y() }, { c.x - r * 0.2, box.y() }, c);
        path.addCurveTo({ c.x + r * 0.2, box.maxY() }, { box.maxX() - r * 0.6, box.maxY() }, { box.maxX(), c.y });
        context.strokePath(path);
        return;
    case Emblem::Star:
        for (int point = 0; point < 10; ++point) {
            const double angle = -M_PI / 2 + point * M_PI / 5;
            const double radius = point % 2 ? r * 0.42 : r;
            const gfx::Point p { c.x + radius * std::cos(angle), c.y + radius * std::sin(angle) };
            point ? path.lineTo(p) : path.moveTo(p);
        }
        break;
    }
    path.closePath();
    context.fillPath(path);
}

// A logo of the provider grid (4:1): the emblem on the left, the id beside it, in the badge's colour.
void drawProviderBadge(gfx::Context& context, gfx::Size size, const ProviderBadge& badge)
{
    const double emblemSize = size.height * 0.62;
    const gfx::Rect emblemBox { size.height * 0.2, (size.height - emblemSize) / 2, emblemSize, emblemSize };
    drawEmblem(context, badge.emblem, emblemBox, badge.color);
    const gfx::Font font = gfx::Font::fontWithName("DejaVuSans-Bold", size.height * 0.42).value_or(gfx::Font::boldSystemFontOfSize(size.height * 0.42));
    const auto textSize = gfx::TextLayout::sizeOfText(badge.label, font);
    const double left = emblemBox.maxX() + size.height * 0.2;
    const double room = size.width - left - size.height * 0.1;
    const double x = left + std::max(0.0, (room - textSize.width) / 2);
    context.drawString(badge.label, { x, (size.height - textSize.height) / 2 }, font, badge.color);
}

const ProviderBadge kProviderBadges[] = {
    { "logo-atandt-uverse-color", "ATT", gfx::Color::rgb255(0, 120, 190), Emblem::Circle },
    { "logo-charter-color", "Charter", gfx::Color::rgb255(20, 60, 140), Emblem::Triangle },
    { "logo-cox-color", "Cox", gfx::Color::rgb255(0, 150, 120), Emblem::Square },
    { "logo-dish-color", "Dish", gfx::Color::rgb255(200, 30, 50), Emblem::Ring },
    { "logo-directTV-color", "DTV", gfx::Color::rgb255(40, 100, 200), Emblem::Diamond },
    { "logo-verizon-fios-color", "Verizon", gfx::Color::rgb255(210, 40, 40), Emblem::Bars },
    { "logo-optimum-color", "Cablevision", gfx::Color::rgb255(90, 90, 100), Emblem::Wave },
    { "logo-brightwave-color", "Brightwave", gfx::Color::rgb255(230, 140, 20), Emblem::Star },
};

} // namespace

int main(int argc, char** argv)
{
    const auto output = artwork::outputFolder(argc, argv);
    if (!output)
        return 2;
    const std::filesystem::path& folder = *output;
    const gfx::Size logo { 289, 186 };
    bool written = writeArtwork(folder, "splash-bg-phone", { 375, 667 }, true, drawBackground)
        && writeArtwork(folder, "splash-bg-tablet", { 1024, 768 }, true, drawBackground)
        && writeArtwork(folder, "splash-lg-phone", logo, false, drawLogo)
        && writeArtwork(folder, "splash-lg-tablet", logo, false, drawLogo);
    for (int frame = 0; written && frame < kFlareFrames; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "flare_%05d", frame);
        written = writeArtwork(folder, name, { 320, 180 }, false, [frame](gfx::Context& context, gfx::Size size) { drawFlare(context, size, frame); });
    }
    written = written && writeArtwork(folder, "ui-icon-back-color", { 22, 22 }, false, drawBackIcon)
        && writeArtwork(folder, "ui_icon_search-color", { 22, 22 }, false, drawSearchIcon)
        && writeArtwork(folder, "ui-icon-back-grey", { 22, 22 }, false, [](auto& c, gfx::Size s) { drawChevron(c, s, kBarIconGrey, true); })
        && writeArtwork(folder, "ui-icon-forward-color", { 22, 22 }, false, [](auto& c, gfx::Size s) { drawChevron(c, s, kBarIconTeal, false); })
        && writeArtwork(folder, "ui-icon-forward-grey", { 22, 22 }, false, [](auto& c, gfx::Size s) { drawChevron(c, s, kBarIconGrey, false); })
        && writeArtwork(folder, "ui_icon_webview_refresh-color", { 18, 18 }, false, drawReloadIcon)
        && writeArtwork(folder, "ui-icon-check", { 30, 30 }, false, drawCheckIcon)
        && writeArtwork(folder, "HomeHero-underline", { 240, 6 }, false, drawUnderline);
    for (const auto& badge : kProviderBadges) {
        if (!written)
            break;
        written = writeArtwork(folder, badge.imageName, { 240, 60 }, false, [&badge](gfx::Context& context, gfx::Size size) { drawProviderBadge(context, size, badge); });
    }
    return written ? 0 : 1;
}
