/*
 * Copies schedule objects polymorphically and binds "_id" for the reflective parser; copy() makes
 * the new object and the virtual copyFieldsTo fills it.
 */
#include "content/CRVNScheduleBaseItem.h"

CRVNScheduleBaseItem::~CRVNScheduleBaseItem() = default;

const QMReflectedClass& CRVNScheduleBaseItem::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNScheduleBaseItem>("CRVNScheduleBaseItem", nullptr)
        .property("_id", &CRVNScheduleBaseItem::set_id);
    return description;
}

std::shared_ptr<CRVNScheduleBaseItem> CRVNScheduleBaseItem::copy() const
{
    // reflectedClass() is virtual, so the new object has the receiver's own class. The downcasts
    // in the subclasses' copyFieldsTo rely on this, so a subclass that adds fields must override
    // both.
    auto object = std::dynamic_pointer_cast<CRVNScheduleBaseItem>(reflectedClass().newObject());
    copyFieldsTo(*object);
    return object;
}

void CRVNScheduleBaseItem::copyFieldsTo(CRVNScheduleBaseItem& copy) const
{
    copy.m_id = m_id;
}
