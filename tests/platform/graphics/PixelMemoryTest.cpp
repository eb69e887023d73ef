#include "platform/graphics/PixelMemory.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

struct Surface {
    cairo_surface_t* surface;
    unsigned char fill;
};

// Whether every byte of the surface's rows (its pixels, not the stride's padding) is `value`.
bool holdsOnly(cairo_surface_t* surface, unsigned char value)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int bytes = cairo_format_stride_for_width(cairo_image_surface_get_format(surface), width);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface);
        for (int x = 0; x < bytes; ++x) {
            if (row[x] != value)
                return false;
        }
    }
    return true;
}

void fill(cairo_surface_t* surface, unsigned char value)
{
    cairo_surface_flush(surface);
    std::memset(cairo_image_surface_get_data(surface), value,
        static_cast<size_t>(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface));
    cairo_surface_mark_dirty(surface);
}

} // namespace

// The pages of [data, data + bytes) the process holds.
size_t residentPages(const unsigned char* data, size_t bytes)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> states((bytes + page - 1) / page);
    EXPECT_EQ(mincore(const_cast<unsigned char*>(data), bytes, states.data()), 0);
    size_t resident = 0;
    for (unsigned char state : states)
        resident += state & 1;
    return resident;
}

// A surface made where another was is cleared. The run a surface of less than a megabyte leaves
// stays mapped for the next one (even beside free memory the system has back); a larger one goes
// back to the system. What the pool holds returns to what it held before.
TEST(PixelMemoryTest, SurfacesAreClearedWhereOthersWereAndOnlyLargeRunsGoBack)
{
    const auto before = gfx::pixelMemoryUse();
    cairo_surface_t* keeper = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, 200, 200); // keeps the region mapped
    ASSERT_GE(gfx::pixelMemoryUse().usedBytes, before.usedBytes + 200 * 200 * 4);
    struct Case {
        int width, height;
        bool kept;
    };
    for (const auto& c : { Case { 600, 400, true }, Case { 1000, 1000, false } }) {
        SCOPED_TRACE(c.width);
        const size_t bytes = static_cast<size_t>(c.width) * c.height * 4;
        cairo_surface_t* first = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, c.width, c.height);
        ASSERT_EQ(cairo_surface_status(first), CAIRO_STATUS_SUCCESS);
        EXPECT_TRUE(holdsOnly(first, 0));
        fill(first, 0xA5);
        const unsigned char* pixels = cairo_image_surface_get_data(first);
        cairo_surface_destroy(first);
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        EXPECT_EQ(residentPages(pixels, bytes), c.kept ? (bytes + page - 1) / page : 0u);
        cairo_surface_t* second = gfx::createImageSurface(CAIRO_FORMAT_RGB24, c.width, c.height);
        if (c.kept)
            EXPECT_EQ(cairo_image_surface_get_data(second), pixels) << "the run is taken again";
        EXPECT_TRUE(holdsOnly(second, 0));
        cairo_surface_destroy(second);
    }
    cairo_surface_destroy(keeper);
    const auto after = gfx::pixelMemoryUse();
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    EXPECT_EQ(after.regions, before.regions);
    EXPECT_EQ(after.reservedBytes, before.reservedBytes);
}

// Asked to, the pool gives back the runs it keeps for the next surface; a surface made there later
// is cleared all the same.
TEST(PixelMemoryTest, KeptRunsGoBackWhenAsked)
{
    cairo_surface_t* keeper = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, 200, 200); // keeps the region mapped
    const size_t bytes = 600 * 400 * 4;
    cairo_surface_t* picture = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, 600, 400);
    fill(picture, 0x5A);
    const unsigned char* pixels = cairo_image_surface_get_data(picture);
    cairo_surface_destroy(picture);
    ASSERT_GT(residentPages(pixels, bytes), 0u);

    EXPECT_GE(gfx::returnFreePixelMemory(), bytes);
    EXPECT_EQ(residentPages(pixels, bytes), 0u);
    EXPECT_EQ(gfx::returnFreePixelMemory(), 0u) << "nothing is kept any more";
    cairo_surface_t* next = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, 600, 400);
    EXPECT_TRUE(holdsOnly(next, 0));
    cairo_surface_destroy(next);
    cairo_surface_destroy(keeper);
}

// Surfaces made and destroyed in turn, of many sizes (one larger than a region, some too small for
// the pool), never overlap: each keeps the bytes it was filled with while the others come and go.
TEST(PixelMemoryTest, SurfacesNeverShareTheirPixels)
{
    const auto before = gfx::pixelMemoryUse();
    const std::pair<int, int> sizes[] = { { 300, 300 }, { 20, 20 }, { 1333, 750 }, { 640, 360 }, { 3000, 3000 }, { 100, 400 }, { 750, 1334 }, { 512, 512 } };
    std::vector<Surface> live;
    unsigned char next = 1;
    for (int round = 0; round < 3; ++round) {
        for (const auto& [width, height] : sizes) {
            cairo_surface_t* surface = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
            ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
            ASSERT_TRUE(holdsOnly(surface, 0));
            fill(surface, next);
            live.push_back({ surface, next++ });
        }
        // Every other one goes, leaving holes for the next round to fill.
        for (size_t i = live.size(); i-- > 0;) {
            if (i % 2 == static_cast<size_t>(round % 2)) {
                cairo_surface_destroy(live[i].surface);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        for (const auto& kept : live)
            ASSERT_TRUE(holdsOnly(kept.surface, kept.fill)) << "a surface filled with " << int(kept.fill) << " was written over";
    }
    for (const auto& kept : live)
        cairo_surface_destroy(kept.surface);
    EXPECT_EQ(gfx::pixelMemoryUse().usedBytes, before.usedBytes);
    EXPECT_EQ(gfx::pixelMemoryUse().regions, before.regions);
}

// Sizes cairo holds in a surface of its own or not at all are answered as cairo answers them.
TEST(PixelMemoryTest, SmallEmptyAndImpossibleSizesAreCairosOwn)
{
    const auto before = gfx::pixelMemoryUse();
    const std::pair<int, int> sizes[] = { { 10, 10 }, { 0, 0 }, { 0, 50 }, { -1, 5 }, { 40000, 2 }, { 2, 40000 } };
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        cairo_surface_t* ours = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_t* cairos = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        EXPECT_EQ(cairo_surface_status(ours), cairo_surface_status(cairos));
        EXPECT_EQ(gfx::pixelMemoryUse().usedBytes, before.usedBytes);
        cairo_surface_destroy(ours);
        cairo_surface_destroy(cairos);
    }
}
