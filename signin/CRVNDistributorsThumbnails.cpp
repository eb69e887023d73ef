/*
 * Finds a logo's URL by turning the numeric type into its text and searching the inherited list
 * for it.
 */
#include "signin/CRVNDistributorsThumbnails.h"

#include "signin/CRVNDistributorsThumbnailItem.h"

const QMReflectedClass& CRVNDistributorsThumbnails::reflection()
{
    // No property is added here: the "thumbnail" list comes from the superclass's description.
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNDistributorsThumbnails>("CRVNDistributorsThumbnails", &CRVNDistributorsThumbnail::reflection());
    return description;
}

std::optional<std::string_view> CRVNDistributorsThumbnails::typeStringForType(int64_t type)
{
    switch (type) {
    case CRVNDistributorThumbnailTypeMain:
        return "main";
    case CRVNDistributorThumbnailTypeSelector:
        return "selector";
    default:
        return std::nullopt;
    }
}

std::optional<fnd::URL> CRVNDistributorsThumbnails::thumbnailURLWithType(int64_t type) const
{
    auto typeString = typeStringForType(type);
    if (!typeString)
        return std::nullopt;
    for (const auto& item : thumbnail()) {
        // The first match decides. If its text is missing or no URL, a later logo of the same type
        // isn't tried. A logo without a type never matches.
        if (item && item->_type() == *typeString)
            return item->text() ? fnd::URL::parse(*item->text()) : std::nullopt;
    }
    return std::nullopt;
}
