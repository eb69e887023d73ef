/*
 * Holds a provider's logos as one list, which the parser fills through the reflected "thumbnail"
 * property and which takes part in the shared copying and describing.
 */
#include "signin/CRVNDistributorsThumbnail.h"

#include "signin/CRVNDistributorsThumbnailItem.h"

CRVNDistributorsThumbnail::CRVNDistributorsThumbnail() = default;
CRVNDistributorsThumbnail::~CRVNDistributorsThumbnail() = default;

const QMReflectedClass& CRVNDistributorsThumbnail::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNDistributorsThumbnail>("CRVNDistributorsThumbnail", &CRVNDistributorsBaseItem::reflection())
        .property("thumbnail", &CRVNDistributorsThumbnail::setThumbnail);
    return description;
}

void CRVNDistributorsThumbnail::copyFieldsTo(CRVNDistributorsBaseItem& copy) const
{
    CRVNDistributorsBaseItem::copyFieldsTo(copy);
    // This also serves CRVNDistributorsThumbnails, which derives from this class and adds no
    // fields of its own.
    static_cast<CRVNDistributorsThumbnail&>(copy).m_thumbnail = m_thumbnail;
}

void CRVNDistributorsThumbnail::describeFields(std::string& lines) const
{
    CRVNDistributorsBaseItem::describeFields(lines);
    // Just the count is printed, so logo URLs don't appear in a provider's description.
    describeField(lines, "thumbnail", std::to_string(m_thumbnail.size()) + " items");
}
