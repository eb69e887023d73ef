/*
 * Binds "name" on top of the base's description and adds that field to copying. The static_cast in
 * copyFieldsTo is unchecked and relies on copy() passing an object of the receiver's class.
 */
#include "content/CRVNScheduleShowItem.h"

const QMReflectedClass& CRVNScheduleShowItem::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNScheduleShowItem>("CRVNScheduleShowItem", &CRVNScheduleBaseItem::reflection())
        .property("name", &CRVNScheduleShowItem::setName);
    return description;
}

void CRVNScheduleShowItem::copyFieldsTo(CRVNScheduleBaseItem& copy) const
{
    CRVNScheduleBaseItem::copyFieldsTo(copy);
    static_cast<CRVNScheduleShowItem&>(copy).m_name = m_name;
}
