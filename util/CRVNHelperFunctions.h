// Small arithmetic the screens share: time labels, upper-cased titles, the direction of a scroll, and
// aspect ratios of images with a fallback. Pure functions, safe on any thread.
#pragma once

#include "platform/graphics/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// "m:ss"-style time labels with two-digit minutes and seconds: "00:59", "59:59"; from an hour on
// (either sign) the hours lead: "1:00:00", "10:00:00". Hours, minutes and seconds are taken by
// division truncating toward zero, so negative times carry their signs in each field ("00:-59").
std::string timeStringFromSeconds(int32_t seconds);

// The scroll directions, as the home hero and feed compare them.
inline constexpr int kScrollDirectionTowardLargerOffsets = 2;
inline constexpr int kScrollDirectionTowardSmallerOffsets = 3;
// 2 when the position grew or stayed (previous <= current), otherwise 3.
int scrollDirectionFromPositions(double previousPosition, double currentPosition);

// A whole number of rows as an int: the value (already whole, or rounded by the caller) held within
// the int's range, and 0 for NaN, so that no conversion is undefined.
int wholeRowsAsInt(double rows);
// The position wrapped into [0, count): never negative, also for negative positions; 0 without
// a count.
long long wrappedIndex(long long position, long long count);

// The image's width / height; the fallback without an image or for a height of 0.
double widthToHeightRatio(const std::shared_ptr<gfx::Image>& image, double fallback);
// The image's height / width; the fallback without an image or for a width of 0.
double heightToWidthRatio(const std::shared_ptr<gfx::Image>& image, double fallback);
