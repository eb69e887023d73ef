// Draws the navigation menu's artwork, each picture at 1x and 2x, as PNGs in a folder:
//
//   "HomeMenu-underline"           the teal bar under the menu's title (stretched to the title's width)
//   "ui-icon-menu-arrow-up", "-down"  a category's open / closed chevron
//   "MenuFooterHorizontalStroke", "MenuFooterVerticalStroke"
//                                  the footer's thin grey rules (stretched along their length)
//   "MenuFooter-Schedule-Icon"     a calendar page (the schedule button)
//   "MenuFooter-Settings-Icon"     a cog wheel (the settings button)
//   "HomeMenuFooter-forward"       the chevron after the footer's sign-in title
//   "ui-icon-menu"                 the home bar's three-bar menu icon
//   "ui_icon_close-color"          the home bar's teal cross while the menu is open
//   "search_white", "search"       the home bar's magnifier, white and teal
//   "ui_icon_app_logo", "ui_icon_app_logo-color"
//                                  the channel's emblem, white and gold with teal
//
//     build/quillmere-menu-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "tools/artwork/ArtworkFile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

const gfx::Color kTeal = gfx::Color::rgb255(9, 183, 194);
const gfx::Color kRule = gfx::Color::rgb255(64, 64, 64);
const gfx::Color kWhite = gfx::Color::whiteColor();
const gfx::Color kGold = gfx::Color::rgb255(226, 178, 62);

void strokePolyline(gfx::Context& context, std::initializer_list<gfx::Point> points, double width, gfx::Color color = kWhite)
{
    gfx::Path path;
    bool first = true;
    for (const auto& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    context.setStrokeColor(color);
    context.setLineWidth(width);
    context.setLineCap(gfx::LineCap::Round);
    context.setLineJoin(gfx::LineJoin::Round);
    context.strokePath(path);
}

void drawFilled(gfx::Context& context, gfx::Size size, gfx::Color color)
{
    context.setFillColor(color);
    context.fillRect({ 0, 0, size.width, size.height });
}

// A chevron across the icon, its point up or down.
void drawChevron(gfx::Context& context, gfx::Size size, bool up)
{
    const double top = 2.5, bottom = size.height - 2.5;
    if (up)
        strokePolyline(context, { { 2, bottom }, { size.width / 2, top }, { size.width - 2, bottom } }, 2);
    else
        strokePolyline(context, { { 2, top }, { size.width / 2, bottom }, { size.width - 2, top } }, 2);
}

void drawForward(gfx::Context& context, gfx::Size size)
{
    strokePolyline(context, { { 1.5, 1.5 }, { size.width - 1.5, size.height / 2 }, { 1.5, size.height - 1.5 } }, 2);
}

// A calendar page: a rounded frame, its binding rings, a header rule and a grid of days.
void drawCalendar(gfx::Context& context, gfx::Size size)
{
    const double u = size.width / 26;
    context.setStrokeColor(kWhite);
    context.setLineWidth(1.8 * u);
    context.strokePath(gfx::Path::roundedRect({ 3 * u, 5 * u, 20 * u, 18 * u }, 2.5 * u));
    strokePolyline(context, { { 3 * u, 10 * u }, { 23 * u, 10 * u } }, 1.8 * u);
    strokePolyline(context, { { 8.5 * u, 3 * u }, { 8.5 * u, 7 * u } }, 2 * u);
    strokePolyline(context, { { 17.5 * u, 3 * u }, { 17.5 * u, 7 * u } }, 2 * u);
    context.setFillColor(kWhite);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            context.fillRect({ (6 + 4 * column) * u, (12.5 + 3.3 * row) * u, 2 * u, 2 * u });
    }
}

// A cog: eight teeth around a ring with a hole in its middle.
void drawCog(gfx::Context& context, gfx::Size size)
{
    const double u = size.width / 26;
    const gfx::Point centre { 13 * u, 13 * u };
    constexpr int kTeeth = 8;
    gfx::Path cog;
    for (int step = 0; step < kTeeth * 4; ++step) {
        // Each tooth: two points out at 11, two in at 8.5.
        const double angle = (step - 0.5) * M_PI * 2 / (kTeeth * 4);
        const double radius = (step % 4 == 0 || step % 4 == 1) ? 11 * u : 8.5 * u;
        const gfx::Point point { centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle) };
        if (step == 0)
            cog.moveTo(point);
        else
            cog.lineTo(point);
    }
    cog.closePath();
    cog.addEllipseInRect({ centre.x - 3.5 * u, centre.y - 3.5 * u, 7 * u, 7 * u });
    context.setFillColor(kWhite);
    context.fillPath(cog, gfx::FillRule::EvenOdd);
}

// Three bars across the icon.
void drawMenuBars(gfx::Context& context, gfx::Size size)
{
    for (int bar = 0; bar < 3; ++bar) {
        const double y = 1.5 + bar * (size.height - 3) / 2;
        strokePolyline(context, { { 1.5, y }, { size.width - 1.5, y } }, 2.5);
    }
}

void drawCross(gfx::Context& context, gfx::Size size, gfx::Color color)
{
    strokePolyline(context, { { 2, 2 }, { size.width - 2, size.height - 2 } }, 2.5, color);
    strokePolyline(context, { { size.width - 2, 2 }, { 2, size.height - 2 } }, 2.5, color);
}

// A magnifier: a ring and its handle down to the right.
void drawMagnifier(gfx::Context& context, gfx::Size size, gfx::Color color)
{
    const double u = size.width / 20;
    context.setStrokeColor(color);
    context.setLineWidth(2.2 * u);
    gfx::Path ring;
    ring.addEllipseInRect({ 2 * u, 2 * u, 12 * u, 12 * u });
    context.strokePath(ring);
    strokePolyline(context, { { 12.5 * u, 12.5 * u }, { 18 * u, 18 * u } }, 2.6 * u, color);
}

// The channel's emblem: a ring crossed by a tail, between two short rules.
void drawEmblem(gfx::Context& context, gfx::Size size, gfx::Color ringColor, gfx::Color tailColor)
{
    const double u = size.height / 28;
    const double middle = size.width / 2;
    context.setStrokeColor(ringColor);
    context.setLineWidth(3 * u);
    gfx::Path ring;
    ring.addEllipseInRect({ middle - 11 * u, 3 * u, 22 * u, 22 * u });
    context.strokePath(ring);
    strokePolyline(context, { { middle + 3 * u, 17 * u }, { middle + 11 * u, 25 * u } }, 3 * u, tailColor);
    strokePolyline(context, { { 4 * u, 14 * u }, { middle - 16 * u, 14 * u } }, 2 * u, tailColor);
    strokePolyline(context, { { middle + 16 * u, 14 * u }, { size.width - 4 * u, 14 * u } }, 2 * u, tailColor);
}

} // namespace

int main(int argc, char** argv)
{
    const auto output = artwork::outputFolder(argc, argv);
    if (!output)
        return 2;
    const std::filesystem::path& folder = *output;

    using artwork::writeArtwork;
    const bool written = writeArtwork(folder, "HomeMenu-underline", { 40, 2 }, false, [](auto& c, gfx::Size s) { drawFilled(c, s, kTeal); })
        && writeArtwork(folder, "ui-icon-menu-arrow-up", { 16, 10 }, false, [](auto& c, gfx::Size s) { drawChevron(c, s, true); })
        && writeArtwork(folder, "ui-icon-menu-arrow-down", { 16, 10 }, false, [](auto& c, gfx::Size s) { drawChevron(c, s, false); })
        && writeArtwork(folder, "MenuFooterHorizontalStroke", { 20, 2 }, false, [](auto& c, gfx::Size s) { drawFilled(c, s, kRule); })
        && writeArtwork(folder, "MenuFooterVerticalStroke", { 2, 20 }, false, [](auto& c, gfx::Size s) { drawFilled(c, s, kRule); })
        && writeArtwork(folder, "MenuFooter-Schedule-Icon", { 26, 26 }, false, drawCalendar)
        && writeArtwork(folder, "MenuFooter-Settings-Icon", { 26, 26 }, false, drawCog)
        && writeArtwork(folder, "HomeMenuFooter-forward", { 8, 14 }, false, drawForward)
        && writeArtwork(folder, "ui-icon-menu", { 22, 16 }, false, drawMenuBars)
        && writeArtwork(folder, "ui_icon_close-color", { 18, 18 }, false, [](auto& c, gfx::Size s) { drawCross(c, s, kTeal); })
        && writeArtwork(folder, "search_white", { 20, 20 }, false, [](auto& c, gfx::Size s) { drawMagnifier(c, s, kWhite); })
        && writeArtwork(folder, "search", { 20, 20 }, false, [](auto& c, gfx::Size s) { drawMagnifier(c, s, kTeal); })
        && writeArtwork(folder, "ui_icon_app_logo", { 84, 28 }, false, [](auto& c, gfx::Size s) { drawEmblem(c, s, kWhite, kWhite); })
        && writeArtwork(folder, "ui_icon_app_logo-color", { 84, 28 }, false, [](auto& c, gfx::Size s) { drawEmblem(c, s, kGold, kTeal); });
    return written ? 0 : 1;
}
