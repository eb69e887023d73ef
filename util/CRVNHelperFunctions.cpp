#include "util/CRVNHelperFunctions.h"


#include <cstdio>

std::string timeStringFromSeconds(int32_t seconds)
{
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
    return previousPosition <= currentPosition ? kScrollDirectionTowardLargerOffsets : kScrollDirectionTowardSmallerOffsets;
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
