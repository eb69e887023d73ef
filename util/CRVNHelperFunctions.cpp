/*
 * Stateless arithmetic for labels, scrolling, row indexes and image shapes, with the awkward
 * inputs (NaN, negative positions, missing images, zero sides) settled before the conversion or
 * division they would upset.
 */
#include "util/CRVNHelperFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

std::string timeStringFromSeconds(int32_t seconds)
{
    // 3661 splits into 1, 1 and 1 and prints "1:01:01".
    const int hours = seconds / 3600;
    const int minutes = (seconds / 60) % 60;
    const int rest = seconds % 60;
    char text[48];
    if (seconds >= 3600 || seconds <= -3600)
        std::snprintf(text, sizeof text, "%01d:%02d:%02d", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", minutes, rest);
    return text;
}

int scrollDirectionFromPositions(double previousPosition, double currentPosition)
{
    // An unmoved position counts as toward larger offsets.
    return previousPosition <= currentPosition ? kScrollDirectionTowardLargerOffsets : kScrollDirectionTowardSmallerOffsets;
}

int wholeRowsAsInt(double rows)
{
    if (std::isnan(rows))
        return 0;
    // Both int limits are exact as doubles, so a clamped value always fits the cast.
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(rows, lowest, highest));
}

long long wrappedIndex(long long position, long long count)
{
    if (count <= 0)
        return 0;
    // The remainder takes the position's sign: -1 with count 5 leaves -1, and one added count
    // gives 4.
    const long long rest = position % count;
    return rest < 0 ? rest + count : rest;
}

double widthToHeightRatio(const std::shared_ptr<gfx::Image>& image, double fallback)
{
    if (!image || image->size().height == 0)
        return fallback;
    return image->size().width / image->size().height;
}

double heightToWidthRatio(const std::shared_ptr<gfx::Image>& image, double fallback)
{
    if (!image || image->size().width == 0)
        return fallback;
    return image->size().height / image->size().width;
}
