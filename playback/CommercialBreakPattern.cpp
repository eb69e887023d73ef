/*
 * Picks between the pattern and an empty string by testing the refusals first, so group "0" wins
 * even when the ad state is 1.
 */
#include "playback/CommercialBreakPattern.h"

#include "playback/ReducedAds.h"

std::string CommercialBreakPattern::determineCbp(const std::optional<std::string>& pattern, bool isExcluded, const ReducedAds& reducedAds)
{
    if (!pattern || isExcluded)
        return {};
    const auto& group = reducedAds.group();
    if (group && *group == "0")
        return {};
    if ((group && *group == "3") || reducedAds.adStateIntegerValue() == 1)
        return *pattern;
    return {};
}
