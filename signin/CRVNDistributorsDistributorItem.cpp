/*
 * Connects a provider entry's keys to its fields, and copies and prints them. The parser reaches
 * the setters through the reflected property names; copying and describing run the base's hook
 * first and then add this class's six fields. The link and the logo container are objects of their
 * own, so both hooks call on them in turn and allow for either being null.
 */
#include "signin/CRVNDistributorsDistributorItem.h"

#include "signin/CRVNDistributorsLink.h"
#include "signin/CRVNDistributorsThumbnails.h"

CRVNDistributorsDistributorItem::CRVNDistributorsDistributorItem() = default;
CRVNDistributorsDistributorItem::~CRVNDistributorsDistributorItem() = default;

const QMReflectedClass& CRVNDistributorsDistributorItem::reflection()
{
    // Built once, on the first call. The base's description is finished before this one, so the
    // pointer kept to it stays good for this one's lifetime.
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNDistributorsDistributorItem>("CRVNDistributorsDistributorItem", &CRVNDistributorsBaseItem::reflection())
        .property("_id", &CRVNDistributorsDistributorItem::set_id)
        .property("_fwid", &CRVNDistributorsDistributorItem::set_fwid)
        .property("_tier", &CRVNDistributorsDistributorItem::set_tier)
        .property("name", &CRVNDistributorsDistributorItem::setName)
        .property("link", &CRVNDistributorsDistributorItem::setLink)
        .property("thumbnails", &CRVNDistributorsDistributorItem::setThumbnails);
    return description;
}

void CRVNDistributorsDistributorItem::copyFieldsTo(CRVNDistributorsBaseItem& copy) const
{
    CRVNDistributorsBaseItem::copyFieldsTo(copy);
    auto& item = static_cast<CRVNDistributorsDistributorItem&>(copy);
    item.m_id = m_id;
    item.m_fwid = m_fwid;
    item.m_tier = m_tier;
    item.m_name = m_name;
    // A fresh link for each copy keeps a later setText on one item's link from showing in the
    // other.
    item.m_link = m_link ? m_link->copy() : nullptr;
    item.m_thumbnails = m_thumbnails ? m_thumbnails->copy() : nullptr;
}

void CRVNDistributorsDistributorItem::describeFields(std::string& lines) const
{
    CRVNDistributorsBaseItem::describeFields(lines);
    describeField(lines, "_id", m_id.value_or("(null)"));
    describeField(lines, "_fwid", m_fwid.value_or("(null)"));
    describeField(lines, "_tier", m_tier.value_or("(null)"));
    describeField(lines, "name", m_name.value_or("(null)"));
    // The nested description goes in as it is, with no further indent, so the link's own field
    // lines start at the same column as this item's.
    describeField(lines, "link", m_link ? m_link->debugDescription() : "(null)");
    describeField(lines, "thumbnails", m_thumbnails ? m_thumbnails->debugDescription() : "(null)");
}
