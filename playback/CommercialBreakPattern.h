// Decides whether an on-demand video's commercial-break pattern goes to the ad server: only for a
// video that does not require the full ad load, and only when the viewer's reduced-ads state allows
// it (a group other than "0", and group "3" or a reduced ad load).
#pragma once

#include <optional>
#include <string>

class ReducedAds;

class CommercialBreakPattern {
public:
    // The pattern, or "" when it is not to be sent.
    static std::string determineCbp(const std::optional<std::string>& pattern, bool isExcluded, const ReducedAds& reducedAds);
};
