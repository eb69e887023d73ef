// The logo container of a TV provider: its logos, and the URL of the logo of a type.
#pragma once

#include "platform/foundation/URL.h"
#include "signin/CRVNDistributorsThumbnail.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The logo types: the signed-in provider's watermark ("main") and the picker's logo ("selector").
enum CRVNDistributorThumbnailType : int64_t {
    CRVNDistributorThumbnailTypeMain = 0,
    CRVNDistributorThumbnailTypeSelector = 1,
};

class CRVNDistributorsThumbnails : public CRVNDistributorsThumbnail {
public:
    CRVNDistributorsThumbnails() = default;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    std::shared_ptr<CRVNDistributorsThumbnails> copy() const { return std::static_pointer_cast<CRVNDistributorsThumbnails>(CRVNDistributorsBaseItem::copy()); }

    // The type's text ("main", "selector"); nothing for other values.
    static std::optional<std::string_view> typeStringForType(int64_t type);
    // The URL of the first logo of the type, in list order; nothing for a type without a text, when
    // no logo has the type, or when its text is no URL.
    std::optional<fnd::URL> thumbnailURLWithType(int64_t type) const;
};
