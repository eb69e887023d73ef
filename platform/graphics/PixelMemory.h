#pragma once

#include <cairo.h>

#include <cstddef>

namespace gfx {

// Image surfaces for big pictures (decoded images, the window's frame), their pixels in regions of
// memory the kernel may back with 2 MiB pages. A fresh 4 KiB page costs a fault the first time it
// is touched (some 20 us each on a virtual machine: a picture of 4 MiB costs a thousand of them, as
// much as decoding it); a region takes one fault for each 2 MiB. Surfaces of less than
// `kPooledSurfaceBytes` come from cairo as before. Safe to use from any thread.
constexpr std::size_t kPooledSurfaceBytes = 128 * 1024;

// A new image surface of that format and size, every pixel cleared (as cairo's own); a surface in
// error when the size is not one cairo can hold. The caller owns the reference.
cairo_surface_t* createImageSurface(cairo_format_t format, int width, int height);

// A surface from the pool whose pixels' memory is at least `leastBytes` long (beyond its rows when
// that is more), for a decoder that inflates its data there before it lays out the rows; the
// pixels are undefined. A surface in error when the size is not one cairo holds or there is no memory.
cairo_surface_t* createImageSurfaceForDecoding(cairo_format_t format, int width, int height, std::size_t leastBytes);

// Gives the system back the pages of every free run the pool keeps mapped for the next surface
// (runs of less than a megabyte are kept when their surface goes): once a screen has closed and its
// pictures have gone, the process holds the pixels of the pictures still shown and no more. A
// surface made there later takes its pages' faults again. Answers the bytes given back.
std::size_t returnFreePixelMemory();

// What the pool holds now: its regions, the address space they take and the bytes surfaces use.
struct PixelMemoryUse {
    std::size_t regions = 0;
    std::size_t reservedBytes = 0;
    std::size_t usedBytes = 0;
};
PixelMemoryUse pixelMemoryUse();

} // namespace gfx
