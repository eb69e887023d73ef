#include "platform/graphics/PixelMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace gfx {

namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kHugePageBytes = 2 * 1024 * 1024;
// The address space a region takes; its pages are only used as surfaces touch them.
constexpr std::size_t kRegionBytes = 32 * 1024 * 1024;
// A free run at least this long gives its pages back to the system (the process's resident memory
// falls as the picture goes); a shorter one stays mapped for the next surface.
constexpr std::size_t kReturnedRunBytes = 1024 * 1024;
// cairo's image surfaces end at 32,767 pixels a side.
constexpr int kLargestSide = 32767;

std::size_t roundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// Regions of address space aligned to the huge page, handed out in runs of whole pages (first fit;
// a released run joins its free neighbours). A region that holds no surface any more is unmapped.
class PixelPool {
public:
    struct Region;
    struct Block {
        Region* region;
        std::size_t offset;
        std::size_t length;
    };

    static PixelPool& shared()
    {
        static auto* pool = new PixelPool;
        return *pool;
    }

    // `length` bytes (a multiple of the page), reading as zero when `cleared`, or null when no
    // memory can be mapped.
    unsigned char* allocate(std::size_t length, Block& block, bool cleared = true)
    {
        bool clean = false;
        unsigned char* data = nullptr;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& region : m_regions) {
                if ((data = take(*region, length, block, clean)))
                    break;
            }
            if (!data) {
                auto region = mapRegion(std::max(kRegionBytes, roundUp(length, kHugePageBytes)));
                if (!region)
                    return nullptr;
                data = take(*region, length, block, clean);
                m_regions.push_back(std::move(region));
            }
        }
        if (cleared && !clean)
            std::memset(data, 0, length); // the run is this caller's alone now
        return data;
    }

    void release(const Block& block)
    {
        std::lock_guard lock(m_mutex);
        Region& region = *block.region;
        region.used -= block.length;
        if (region.used == 0) {
            munmap(region.base, region.length);
            m_regions.erase(std::find_if(m_regions.begin(), m_regions.end(), [&](const auto& held) { return held.get() == &region; }));
            return;
        }
        // A run kept mapped for reuse joins only kept neighbours (joining a clean one would give it
        // back and make its next user take its pages' faults again); once a megabyte or more, it
        // goes back to the system and joins the clean ones.
        std::size_t offset = block.offset;
        Run run { block.length, false };
        joinNeighbours(region, offset, run);
        if (!run.clean && run.length >= kReturnedRunBytes) {
            madvise(region.base + offset, run.length, MADV_DONTNEED); // reads as zero from now on
            run.clean = true;
            joinNeighbours(region, offset, run);
        }
        region.free.emplace(offset, run);
    }

    // Gives every run kept mapped for reuse back to the system; answers the bytes given back.
    std::size_t returnKeptRuns()
    {
        std::lock_guard lock(m_mutex);
        std::size_t returned = 0;
        for (const auto& region : m_regions) {
            std::vector<std::pair<std::size_t, Run>> kept;
            for (const auto& [offset, run] : region->free) {
                if (!run.clean)
                    kept.emplace_back(offset, run);
            }
            for (auto [offset, run] : kept) {
                region->free.erase(offset);
                madvise(region->base + offset, run.length, MADV_DONTNEED);
                returned += run.length;
                run.clean = true;
                joinNeighbours(*region, offset, run);
                region->free.emplace(offset, run);
            }
        }
        return returned;
    }

    PixelMemoryUse use()
    {
        std::lock_guard lock(m_mutex);
        PixelMemoryUse use;
        use.regions = m_regions.size();
        for (const auto& region : m_regions) {
            use.reservedBytes += region->length;
            use.usedBytes += region->used;
        }
        return use;
    }

    struct Run {
        std::size_t length;
        bool clean; // never written since it was mapped or given back
    };
    struct Region {
        unsigned char* base;
        std::size_t length;
        std::size_t used = 0;
        std::map<std::size_t, Run> free; // by offset
    };

private:
    static std::unique_ptr<Region> mapRegion(std::size_t length)
    {
        // Mapped a huge page longer than asked, then cut to start on a huge page's boundary.
        void* mapped = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        auto* start = static_cast<unsigned char*>(mapped);
        auto* aligned = reinterpret_cast<unsigned char*>(roundUp(reinterpret_cast<std::uintptr_t>(start), kHugePageBytes));
        if (aligned > start)
            munmap(start, static_cast<std::size_t>(aligned - start));
        const std::size_t tail = static_cast<std::size_t>(start + length + kHugePageBytes - (aligned + length));
        if (tail > 0)
            munmap(aligned + length, tail);
        // Where the kernel offers huge pages only on request; without them the pages are small.
        madvise(aligned, length, MADV_HUGEPAGE);
        auto region = std::make_unique<Region>();
        region->base = aligned;
        region->length = length;
        region->free.emplace(0, Run { length, true });
        return region;
    }

    // Joins the free runs on either side of [offset, offset + run.length) in the same state.
    static void joinNeighbours(Region& region, std::size_t& offset, Run& run)
    {
        auto next = region.free.lower_bound(offset);
        if (next != region.free.end() && next->first == offset + run.length && next->second.clean == run.clean) {
            run.length += next->second.length;
            next = region.free.erase(next);
        }
        if (next != region.free.begin()) {
            auto previous = std::prev(next);
            if (previous->first + previous->second.length == offset && previous->second.clean == run.clean) {
                offset = previous->first;
                run.length += previous->second.length;
                region.free.erase(previous);
            }
        }
    }

    static unsigned char* take(Region& region, std::size_t length, Block& block, bool& clean)
    {
        for (auto run = region.free.begin(); run != region.free.end(); ++run) {
            if (run->second.length < length)
                continue;
            const std::size_t offset = run->first;
            const Run found = run->second;
            region.free.erase(run);
            if (found.length > length)
                region.free.emplace(offset + length, Run { found.length - length, found.clean });
            region.used += length;
            block = { &region, offset, length };
            clean = found.clean;
            return region.base + offset;
        }
        return nullptr;
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Region>> m_regions;
};

const cairo_user_data_key_t kPoolBlockKey {};
const cairo_user_data_key_t kHeapPixelsKey {};

void releaseBlock(void* block)
{
    std::unique_ptr<PixelPool::Block> owned(static_cast<PixelPool::Block*>(block));
    PixelPool::shared().release(*owned);
}

} // namespace

namespace {

bool holdsSize(cairo_format_t format, int width, int height)
{
    return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide && cairo_format_stride_for_width(format, width) > 0;
}

// A surface over a run of the pool at least `bytes` long; null when none can be had.
cairo_surface_t* pooledSurface(cairo_format_t format, int width, int height, std::size_t bytes, bool cleared)
{
    auto block = std::make_unique<PixelPool::Block>();
    unsigned char* data = PixelPool::shared().allocate(roundUp(bytes, kPageBytes), *block, cleared);
    if (!data)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, format, width, height, cairo_format_stride_for_width(format, width));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(surface, &kPoolBlockKey, block.get(), releaseBlock) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        PixelPool::shared().release(*block);
        return nullptr;
    }
    block.release(); // the surface's destruction gives it back
    return surface;
}

} // namespace

cairo_surface_t* createImageSurface(cairo_format_t format, int width, int height)
{
    if (!holdsSize(format, width, height))
        return cairo_image_surface_create(format, width, height); // cairo answers for sizes it does not hold
    const std::size_t bytes = static_cast<std::size_t>(cairo_format_stride_for_width(format, width)) * static_cast<std::size_t>(height);
    if (bytes < kPooledSurfaceBytes)
        return cairo_image_surface_create(format, width, height);
    if (cairo_surface_t* surface = pooledSurface(format, width, height, bytes, /*cleared=*/true))
        return surface;
    return cairo_image_surface_create(format, width, height);
}

cairo_surface_t* createImageSurfaceForDecoding(cairo_format_t format, int width, int height, std::size_t leastBytes)
{
    if (!holdsSize(format, width, height))
        return cairo_image_surface_create(format, -1, -1); // in error
    const int stride = cairo_format_stride_for_width(format, width);
    const std::size_t room = std::max(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), leastBytes);
    if (room >= kPooledSurfaceBytes) {
        if (cairo_surface_t* surface = pooledSurface(format, width, height, room, /*cleared=*/false))
            return surface;
        return cairo_image_surface_create(format, -1, -1); // in error
    }
    // A small picture takes a few bytes of the heap rather than a page of the pool.
    void* data = std::malloc(room);
    if (!data)
        return cairo_image_surface_create(format, -1, -1);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), format, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_set_user_data(surface, &kHeapPixelsKey, data, std::free) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        std::free(data);
        return cairo_image_surface_create(format, -1, -1);
    }
    return surface;
}

std::size_t returnFreePixelMemory()
{
    return PixelPool::shared().returnKeptRuns();
}

PixelMemoryUse pixelMemoryUse()
{
    return PixelPool::shared().use();
}

} // namespace gfx
