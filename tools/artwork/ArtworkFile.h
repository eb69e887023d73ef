// Writes one picture of the application's artwork at 1x and 2x ("name.png", "name@2x.png") into a
// folder, for the artwork tools. Each line written is printed; a file that cannot be written is
// named on standard error and ends the writing.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace artwork {

// Draws in points: the context is scaled for the 2x file.
using Drawing = std::function<void(gfx::Context&, gfx::Size)>;

inline bool writeArtwork(const std::filesystem::path& folder, const std::string& name, gfx::Size size, bool opaque, const Drawing& draw)
{
    for (int scale : { 1, 2 }) {
        gfx::ImageContext canvas(size, opaque, scale);
        draw(canvas.context(), size);
        const auto file = folder / (name + (scale == 1 ? "" : "@" + std::to_string(scale) + "x") + ".png");
        auto written = canvas.image()->writePNGToFile(file, gfx::PNGCompression::Small);
        if (!written.ok()) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), written.error().localizedDescription().c_str());
            return false;
        }
        std::printf("%s (%zu bytes)\n", file.c_str(), written.value());
    }
    return true;
}

// The share mark: a tray open at the top with an arrow rising out of it, stroked in `colour`.
inline void drawShareMark(gfx::Context& context, gfx::Size size, const gfx::Color& colour)
{
    const double w = size.width, h = size.height;
    context.setStrokeColor(colour);
    context.setLineWidth(1.5);
    context.setLineCap(gfx::LineCap::Round);
    context.setLineJoin(gfx::LineJoin::Round);
    gfx::Path tray;
    tray.moveTo({ 5, 8 });
    tray.lineTo({ 1, 8 });
    tray.lineTo({ 1, h - 1 });
    tray.lineTo({ w - 1, h - 1 });
    tray.lineTo({ w - 1, 8 });
    tray.lineTo({ w - 5, 8 });
    context.strokePath(tray);
    gfx::Path arrow;
    arrow.moveTo({ w / 2, 13 });
    arrow.lineTo({ w / 2, 1 });
    arrow.moveTo({ w / 2 - 4, 5 });
    arrow.lineTo({ w / 2, 1 });
    arrow.lineTo({ w / 2 + 4, 5 });
    context.strokePath(arrow);
}

// The output folder of a tool's command line (its one argument), made when missing; nothing, after
// the usage on standard error, for any other command line.
inline std::optional<std::filesystem::path> outputFolder(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return std::nullopt;
    }
    std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder;
}

} // namespace artwork
