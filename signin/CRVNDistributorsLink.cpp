/*
 * Carries a link element's text from the parser into the model, through the reflected "__text"
 * key, and adds that one field to the base's copying and describing.
 */
#include "signin/CRVNDistributorsLink.h"

const QMReflectedClass& CRVNDistributorsLink::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNDistributorsLink>("CRVNDistributorsLink", &CRVNDistributorsBaseItem::reflection())
        .property("__text", &CRVNDistributorsLink::setText);
    return description;
}

void CRVNDistributorsLink::copyFieldsTo(CRVNDistributorsBaseItem& copy) const
{
    CRVNDistributorsBaseItem::copyFieldsTo(copy);
    // The cast holds because copy() makes its target from the receiver's own class.
    static_cast<CRVNDistributorsLink&>(copy).m_text = m_text;
}

void CRVNDistributorsLink::describeFields(std::string& lines) const
{
    CRVNDistributorsBaseItem::describeFields(lines);
    describeField(lines, "__text", m_text.value_or("(null)"));
}
