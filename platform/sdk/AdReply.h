// The ad server's reply to an ad request, read from outside input:
//   {"transaction_id": text,
//    "slots": [{"custom_id": text, "time_position_class": "preroll"|"midroll"|"postroll"|"display",
//               "time_position": seconds (not negative),
//               "ads": [{"unique_id": integer, "creative_id": integer, "duration": seconds,
//                        "click_through": URL text (optional),
//                        "rendition": {"id": integer, "url": http(s) URL, "bytes": integer,
//                                      "mime_type": text} (optional)}]}]}
// A reply that differs from this anywhere (not JSON, a missing or mistyped field, an unknown class,
// a negative or non-finite number, a custom id used twice) is refused whole: the request then has
// no slots, rather than some of them. Unknown fields are ignored. Never throws.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/sdk/AdDecisioning.h"

#include <string>
#include <string_view>
#include <vector>

namespace sdk {

inline constexpr std::string_view kAdReplyErrorDomain = "AdDecisioningReplyErrorDomain";

struct AdReplyAd {
    uint64_t uniqueId = 0;
    uint64_t creativeId = 0;
    double duration = 0;
    std::vector<std::string> clickThroughURLs;
    std::optional<AdRendition> rendition;
};

struct AdReplySlot {
    std::string customId;
    AdTimePositionClass timePositionClass = AdTimePositionClass::PreRoll;
    double timePosition = 0;
    std::vector<AdReplyAd> ads;
};

struct AdReply {
    std::string transactionId;
    std::vector<AdReplySlot> slots;
};

fnd::Result<AdReply> parseAdReply(std::string_view body);

// "preroll", "midroll", "postroll", "display".
std::string_view wireNameOfTimePositionClass(AdTimePositionClass timePositionClass);

} // namespace sdk
