/*
 * Keeps a logo element's text and type as two optional strings, set through reflection and passed
 * on when copied or described. Neither is checked here: CRVNDistributorsThumbnails compares the
 * type and parses the text as a URL when a logo is asked for.
 */
#include "signin/CRVNDistributorsThumbnailItem.h"

const QMReflectedClass& CRVNDistributorsThumbnailItem::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNDistributorsThumbnailItem>("CRVNDistributorsThumbnailItem", &CRVNDistributorsBaseItem::reflection())
        .property("__text", &CRVNDistributorsThumbnailItem::setText)
        .property("_type", &CRVNDistributorsThumbnailItem::set_type);
    return description;
}

void CRVNDistributorsThumbnailItem::copyFieldsTo(CRVNDistributorsBaseItem& copy) const
{
    CRVNDistributorsBaseItem::copyFieldsTo(copy);
    auto& item = static_cast<CRVNDistributorsThumbnailItem&>(copy);
    item.m_text = m_text;
    item.m_type = m_type;
}

void CRVNDistributorsThumbnailItem::describeFields(std::string& lines) const
{
    CRVNDistributorsBaseItem::describeFields(lines);
    // An absent value prints as "(null)", while an empty one prints as nothing between the equals
    // sign and the semicolon.
    describeField(lines, "__text", m_text.value_or("(null)"));
    describeField(lines, "_type", m_type.value_or("(null)"));
}
