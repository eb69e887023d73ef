// Draws the player controls' icons, each at 1x and 2x, as PNGs in a folder: white line icons with a
// soft dark edge, so that they read over any picture.
//
//   "fullscreen", "ui-icon-reducescreen"     corners pointing out / in (and "-tablet", larger)
//   "closed-caption-off", "closed-caption-on" "CC" in an outlined / a filled box (and "-tablet")
//   "Show-BackButton"                        a left chevron (phones only)
//   "close"                                  a cross (the player's back button on tablets)
//   "visit-advertiser-button"                the amber rounded background of the "Visit advertiser"
//                                            button of clickable ads (119 x 23, black title over it)
//   "cast_icon_disconnected", "cast_icon_connected", "cast_icon_connecting1" to "3"
//                                            a screen with waves in its lower-left corner: outlined,
//                                            filled, and the three frames lighting one, two, three waves
//   "ui-icon-locked-white", "ui-icon-unlocked-white", "ui-icon-locked-grey", "ui-icon-unlocked-grey"
//                                            a small closed / open padlock for the lock badge
//   "ui-icon-locked-green"                   the closed padlock in green (the show page's sign-in row)
//   "play-big", "pause-big"                  the on-demand controls' large play / pause (and "-tablet")
//   "ui-icon-end-slate"                      four tiles (explore)
//   "Show-HeroSharing"                       a box with an arrow leaving it upward (share)
//   "ShowFeed-Button"                        the white rounded background of the "Sign In" button
//   "ShowFeedModule-Close"                   a cross (the modal overlay's close button)
//   "ShowFeed-Underline"                     the short teal bar under the modal overlay's title,
//                                            stretched to the title's width
//   "Episode-PlayButton"                     a play triangle in a ring (the end slate's items)
//   "ui-icon-play-ondemand"                  a teal play triangle in a teal ring (schedule headers)
//   "ui_icon_play_medium_circle-color"       a white play triangle on a teal disc ("Watch Now")
//   "ui-icon-info-small"                     a teal "i" in a teal ring (the page button)
//   "ui-icon-arrow-up", "ui-icon-arrow-down" a dark chevron (a schedule row's open / closed state)
//   "live-player-separator"                  a light grey hair line, stretched to any width
//   "ui-icon-close-black"                    a dark cross (the close button of white title bars)
//   "PlayerDescription-DropShadow"           a soft shadow fading downward, stretched to any width
//                                            (under the schedule's programme panel)
//
//     build/quillmere-player-artwork resources/images
//
// The files are committed; run this again only to change the artwork.
#include "platform/graphics/Color.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "tools/artwork/ArtworkFile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

const gfx::Color kIcon = gfx::Color::whiteColor();
const gfx::Color kEdge = gfx::Color::rgba(0, 0, 0, 0.35);
const gfx::Color kDim = gfx::Color::rgba(1, 1, 1, 0.35);

// Draws one layer of an icon in a colour; `u` is the icon's unit (its side over 24).
using Drawing = std::function<void(gfx::Context&, double u, gfx::Color)>;

// Draws an image of `size` points; `u` is its height over 24. With `edge`, a dark copy half a unit
// lower goes under the drawing.
bool writeImage(const std::filesystem::path& folder, const std::string& name, gfx::Size size, const Drawing& draw,
    gfx::Color color = kIcon, bool edge = true)
{
    return artwork::writeArtwork(folder, name, size, false, [&](gfx::Context& context, gfx::Size points) {
        const double u = points.height / 24;
        context.setLineCap(gfx::LineCap::Round);
        context.setLineJoin(gfx::LineJoin::Round);
        if (edge) {
            context.saveGState();
            context.translateCTM(0, 0.5 * u);
            draw(context, u, kEdge);
            context.restoreGState();
        }
        draw(context, u, color);
    });
}

bool writeIcon(const std::filesystem::path& folder, const std::string& name, double side, const Drawing& draw,
    gfx::Color color = kIcon)
{
    return writeImage(folder, name, { side, side }, draw, color);
}

void strokeLines(gfx::Context& context, std::initializer_list<std::initializer_list<gfx::Point>> lines, double u, double width, gfx::Color color)
{
    gfx::Path path;
    for (const auto& line : lines) {
        bool first = true;
        for (const auto& point : line) {
            const gfx::Point scaled { point.x * u, point.y * u };
            if (first)
                path.moveTo(scaled);
            else
                path.lineTo(scaled);
            first = false;
        }
    }
    context.setStrokeColor(color);
    context.setLineWidth(width * u);
    context.strokePath(path);
}

// Four corners of a square, pointing out of it (`outward`) or into it.
void drawCorners(gfx::Context& context, double u, gfx::Color color, bool outward)
{
    // Each corner runs from one arm's end to the vertex to the other arm's end; the vertices stand
    // at a and b on both axes.
    const double a = outward ? 4 : 9, b = outward ? 20 : 15;
    const double arm = 5;
    if (outward) {
        strokeLines(context, { { { a, a + arm }, { a, a }, { a + arm, a } }, { { b - arm, a }, { b, a }, { b, a + arm } },
                                 { { b, b - arm }, { b, b }, { b - arm, b } }, { { a + arm, b }, { a, b }, { a, b - arm } } },
            u, 2.2, color);
    } else {
        strokeLines(context, { { { a - arm, a }, { a, a }, { a, a - arm } }, { { b + arm, a }, { b, a }, { b, a - arm } },
                                 { { b + arm, b }, { b, b }, { b, b + arm } }, { { a - arm, b }, { a, b }, { a, b + arm } } },
            u, 2.2, color);
    }
}

// A letter C centred on (x, y): most of a circle, open to the right.
void addLetterC(gfx::Path& path, double x, double y, double radius)
{
    const double open = 0.9;
    path.moveTo({ x + radius * std::cos(open), y - radius * std::sin(open) });
    path.addArc({ x, y }, radius, -open, open, /*clockwise=*/false);
}

void drawClosedCaption(gfx::Context& context, double u, gfx::Color color, bool on)
{
    const gfx::Rect box { 2.5 * u, 5.5 * u, 19 * u, 13 * u };
    gfx::Path letters;
    addLetterC(letters, 8.6 * u, 12 * u, 3 * u);
    addLetterC(letters, 15.6 * u, 12 * u, 3 * u);
    if (on) {
        context.setFillColor(color);
        context.fillPath(gfx::Path::roundedRect(box, 2.5 * u));
        // Dark letters on the lit box (the edge layer needs none).
        if (color.alpha == 1) {
            context.setStrokeColor(gfx::Color::rgba(0, 0, 0, 0.8));
            context.setLineWidth(2 * u);
            context.strokePath(letters);
        }
    } else {
        context.setStrokeColor(color);
        context.setLineWidth(1.8 * u);
        context.strokePath(gfx::Path::roundedRect(box, 2.5 * u));
        context.setLineWidth(2 * u);
        context.strokePath(letters);
    }
}

void drawBack(gfx::Context& context, double u, gfx::Color color)
{
    strokeLines(context, { { { 15, 4 }, { 7, 12 }, { 15, 20 } } }, u, 3, color);
}

// The cast symbol: a screen whose lower-left corner is open for three waves. `lit` waves (counted
// from the corner) are drawn fully; the others dimmed. A connected screen is filled.
void drawCast(gfx::Context& context, double u, gfx::Color color, bool connected, int lit)
{
    const bool edge = color.alpha < 1;
    strokeLines(context, { { { 3, 9 }, { 3, 5 }, { 21, 5 }, { 21, 19 }, { 14, 19 } } }, u, 2, color);
    if (connected) {
        context.setFillColor(edge ? color : color.withAlpha(0.9));
        // The screen's inside, clear of a circle of 12 around the corner that the waves fill.
        gfx::Path fill;
        fill.moveTo({ 7.8 * u, 8 * u });
        fill.lineTo({ 18 * u, 8 * u });
        fill.lineTo({ 18 * u, 16 * u });
        constexpr int kSteps = 6;
        const double from = std::atan2(-3, 11.6), to = std::atan2(-11, 4.8);
        for (int step = 0; step <= kSteps; ++step) {
            const double angle = from + (to - from) * step / kSteps;
            fill.lineTo({ (3 + 12 * std::cos(angle)) * u, (19 + 12 * std::sin(angle)) * u });
        }
        fill.closePath();
        context.fillPath(fill);
    }
    const gfx::Color dim = edge ? color : kDim;
    // The dot in the corner, then the two arcs around it.
    context.setFillColor(lit >= 1 ? color : dim);
    context.fillEllipseInRect({ 2 * u, 17 * u, 3 * u, 3 * u });
    for (int wave = 2; wave <= 3; ++wave) {
        const double radius = (wave == 2 ? 6 : 10) * u;
        gfx::Path arc;
        arc.moveTo({ 3 * u, 19 * u - radius });
        arc.addArc({ 3 * u, 19 * u }, radius, -M_PI / 2, 0, /*clockwise=*/true);
        context.setStrokeColor(lit >= wave ? color : dim);
        context.setLineWidth(2 * u);
        context.strokePath(arc);
    }
}

// A padlock: a filled body and its shackle, closed or swung open to the right.
void drawLock(gfx::Context& context, double u, gfx::Color color, bool open)
{
    context.setFillColor(color);
    context.fillPath(gfx::Path::roundedRect({ 5 * u, 11 * u, 14 * u, 11 * u }, 2 * u));
    gfx::Path shackle;
    const double left = open ? 13 : 8, right = open ? 21 : 16;
    shackle.moveTo({ left * u, (open ? 8 : 11) * u });
    shackle.addArc({ (left + right) / 2 * u, 7 * u }, (right - left) / 2 * u, M_PI, 2 * M_PI, /*clockwise=*/true);
    shackle.lineTo({ right * u, 11 * u });
    context.setStrokeColor(color);
    context.setLineWidth(2.5 * u);
    context.strokePath(shackle);
}

void drawPlay(gfx::Context& context, double u, gfx::Color color)
{
    gfx::Path triangle;
    triangle.moveTo({ 7 * u, 4 * u });
    triangle.lineTo({ 20 * u, 12 * u });
    triangle.lineTo({ 7 * u, 20 * u });
    triangle.closePath();
    context.setFillColor(color);
    context.fillPath(triangle);
}

// The play triangle inside a ring or a disc.
void fillInnerPlay(gfx::Context& context, double u, gfx::Color color)
{
    gfx::Path triangle;
    triangle.moveTo({ 9.5 * u, 7 * u });
    triangle.lineTo({ 17 * u, 12 * u });
    triangle.lineTo({ 9.5 * u, 17 * u });
    triangle.closePath();
    context.setFillColor(color);
    context.fillPath(triangle);
}

void drawRingedPlay(gfx::Context& context, double u, gfx::Color color)
{
    context.setStrokeColor(color);
    context.setLineWidth(1.5 * u);
    context.strokePath(gfx::Path::ellipseInRect({ 2 * u, 2 * u, 20 * u, 20 * u }));
    fillInnerPlay(context, u, color);
}

void drawPause(gfx::Context& context, double u, gfx::Color color)
{
    context.setFillColor(color);
    context.fillPath(gfx::Path::roundedRect({ 6 * u, 4 * u, 4 * u, 16 * u }, u));
    context.fillPath(gfx::Path::roundedRect({ 14 * u, 4 * u, 4 * u, 16 * u }, u));
}

void drawTiles(gfx::Context& context, double u, gfx::Color color)
{
    context.setFillColor(color);
    for (double x : { 4.0, 13.0 })
        for (double y : { 4.0, 13.0 })
            context.fillPath(gfx::Path::roundedRect({ x * u, y * u, 7 * u, 7 * u }, u));
}

void drawShare(gfx::Context& context, double u, gfx::Color color)
{
    strokeLines(context, { { { 8, 10 }, { 5, 10 }, { 5, 21 }, { 19, 21 }, { 19, 10 }, { 16, 10 } }, { { 12, 15 }, { 12, 3 } },
                             { { 8, 7 }, { 12, 3 }, { 16, 7 } } },
        u, 2, color);
}

void drawCross(gfx::Context& context, double u, gfx::Color color)
{
    strokeLines(context, { { { 6, 6 }, { 18, 18 } }, { { 18, 6 }, { 6, 18 } } }, u, 2.2, color);
}

// Fills the whole image (a bar that stretches to any width).
void drawUnderline(gfx::Context& context, double u, gfx::Color color)
{
    context.setFillColor(color);
    context.fillRect({ 0, 0, 1000 * u, 24 * u });
}

void drawClose(gfx::Context& context, double u, gfx::Color color)
{
    strokeLines(context, { { { 6, 6 }, { 18, 18 } }, { { 18, 6 }, { 6, 18 } } }, u, 2.6, color);
}

// 119 x 23 points: a rounded amber plate with a thin darker rim, so that a black title reads on it.
// Drawn in points, not units.
void drawVisitAdvertiserBackground(gfx::Context& context, double /*u*/, gfx::Color color)
{
    const gfx::Rect plate { 0.5, 0.5, 118, 22 };
    context.setFillColor(color);
    context.fillPath(gfx::Path::roundedRect(plate, 3));
    context.setStrokeColor(gfx::Color::rgba(0, 0, 0, 0.25));
    context.setLineWidth(1);
    context.strokePath(gfx::Path::roundedRect(plate, 3));
}

void drawButtonBackground(gfx::Context& context, double u, gfx::Color color)
{
    context.setFillColor(color);
    context.fillPath(gfx::Path::roundedRect({ 0, 0, 60 * u * 24 / 35, 24 * u }, 3 * u));
}

void drawDisc(gfx::Context& context, double u, gfx::Color color)
{
    context.setFillColor(color);
    context.fillEllipseInRect({ 1 * u, 1 * u, 22 * u, 22 * u });
    fillInnerPlay(context, u, kIcon);
}

void drawInfo(gfx::Context& context, double u, gfx::Color color)
{
    context.setStrokeColor(color);
    context.setLineWidth(2 * u);
    context.strokePath(gfx::Path::ellipseInRect({ 2 * u, 2 * u, 20 * u, 20 * u }));
    context.setFillColor(color);
    context.fillEllipseInRect({ 10.5 * u, 5.5 * u, 3 * u, 3 * u });
    strokeLines(context, { { { 12, 11 }, { 12, 18 } } }, u, 2.6, color);
}

// A soft dark band fading to clear downward (drawn in points: the image is 40 x 8).
void drawDropShadow(gfx::Context& context, double /*u*/, gfx::Color color)
{
    const gfx::Gradient gradient({ color, color.withAlpha(0) });
    context.drawLinearGradient(gradient, { 0, 0 }, { 0, 8 });
}

void drawChevron(gfx::Context& context, double u, gfx::Color color, bool up)
{
    if (up)
        strokeLines(context, { { { 6, 15 }, { 12, 9 }, { 18, 15 } } }, u, 2, color);
    else
        strokeLines(context, { { { 6, 9 }, { 12, 15 }, { 18, 9 } } }, u, 2, color);
}

} // namespace

int main(int argc, char** argv)
{
    const auto output = artwork::outputFolder(argc, argv);
    if (!output)
        return 2;
    const std::filesystem::path folder = *output;

    constexpr double kPhone = 24;
    constexpr double kTablet = 32;
    bool written = true;
    for (const auto& [suffix, side] : { std::pair<std::string, double> { "", kPhone }, { "-tablet", kTablet } }) {
        written = written
            && writeIcon(folder, "fullscreen" + suffix, side, [](auto& c, double u, auto color) { drawCorners(c, u, color, true); })
            && writeIcon(folder, "ui-icon-reducescreen" + suffix, side, [](auto& c, double u, auto color) { drawCorners(c, u, color, false); })
            && writeIcon(folder, "closed-caption-off" + suffix, side, [](auto& c, double u, auto color) { drawClosedCaption(c, u, color, false); })
            && writeIcon(folder, "closed-caption-on" + suffix, side, [](auto& c, double u, auto color) { drawClosedCaption(c, u, color, true); })
            && writeIcon(folder, "play-big" + suffix, side * 2.5, drawPlay)
            && writeIcon(folder, "pause-big" + suffix, side * 2.5, drawPause);
    }
    constexpr double kLock = 12;
    const gfx::Color grey = gfx::Color::rgba(0.6, 0.6, 0.6, 1);
    for (const auto& [suffix, color] : { std::pair<std::string, gfx::Color> { "white", kIcon }, { "grey", grey } }) {
        written = written
            && writeIcon(folder, "ui-icon-locked-" + suffix, kLock, [](auto& c, double u, auto col) { drawLock(c, u, col, false); }, color)
            && writeIcon(folder, "ui-icon-unlocked-" + suffix, kLock, [](auto& c, double u, auto col) { drawLock(c, u, col, true); }, color);
    }
    written = written
        && writeIcon(folder, "ui-icon-locked-green", kLock, [](auto& c, double u, auto col) { drawLock(c, u, col, false); },
            gfx::Color::rgb255(0, 171, 142));
    written = written && writeIcon(folder, "ui-icon-end-slate", kPhone, drawTiles) && writeIcon(folder, "Show-HeroSharing", kPhone, drawShare)
        && writeImage(folder, "ShowFeed-Button", { 60, 35 }, drawButtonBackground, kIcon, false)
        && writeIcon(folder, "Episode-PlayButton", 40, drawRingedPlay)
        && writeIcon(folder, "ShowFeedModule-Close", kPhone, drawCross)
        && writeImage(folder, "ShowFeed-Underline", { 40, 3 }, drawUnderline, gfx::Color::rgb255(9, 183, 194), false);
    written = written && writeIcon(folder, "Show-BackButton", kPhone, drawBack) && writeIcon(folder, "close", kTablet, drawClose)
        && writeImage(folder, "visit-advertiser-button", { 119, 23 }, drawVisitAdvertiserBackground, gfx::Color::rgb255(255, 196, 37), false)
        && writeIcon(folder, "cast_icon_disconnected", kPhone, [](auto& c, double u, auto color) { drawCast(c, u, color, false, 3); })
        && writeIcon(folder, "cast_icon_connected", kPhone, [](auto& c, double u, auto color) { drawCast(c, u, color, true, 3); });
    for (int frame = 1; written && frame <= 3; ++frame) {
        written = writeIcon(folder, "cast_icon_connecting" + std::to_string(frame), kPhone,
            [frame](auto& c, double u, auto color) { drawCast(c, u, color, false, frame); });
    }
    // The schedule's icons sit on white and light grey: flat colours, no dark edge.
    const gfx::Color teal = gfx::Color::rgb255(9, 183, 194);
    const gfx::Color dark = gfx::Color::rgb255(37, 37, 37);
    written = written && writeImage(folder, "ui-icon-play-ondemand", { kPhone, kPhone }, drawRingedPlay, teal, false)
        && writeImage(folder, "ui_icon_play_medium_circle-color", { 15, 15 }, drawDisc, teal, false)
        && writeImage(folder, "ui-icon-info-small", { 15, 15 }, drawInfo, teal, false)
        && writeImage(folder, "ui-icon-arrow-up", { 20, 20 }, [](auto& c, double u, auto color) { drawChevron(c, u, color, true); }, dark, false)
        && writeImage(folder, "ui-icon-arrow-down", { 20, 20 }, [](auto& c, double u, auto color) { drawChevron(c, u, color, false); }, dark, false)
        && writeImage(folder, "live-player-separator", { 40, 1 }, drawUnderline, gfx::Color::rgb255(225, 225, 225), false)
        && writeImage(folder, "ui-icon-close-black", { kPhone, kPhone }, drawClose, dark, false)
        && writeImage(folder, "PlayerDescription-DropShadow", { 40, 8 }, drawDropShadow, gfx::Color::rgba(0, 0, 0, 0.22), false);
    return written ? 0 : 1;
}
