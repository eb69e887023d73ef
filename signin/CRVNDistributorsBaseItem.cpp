/*
 * Builds copies and debug text for the provider list's model objects. The public methods do the
 * shared work, then hand the fields to two virtual hooks; an override calls its superclass's
 * version first, so base fields come before derived ones.
 */
#include "signin/CRVNDistributorsBaseItem.h"

CRVNDistributorsBaseItem::~CRVNDistributorsBaseItem() = default;

const QMReflectedClass& CRVNDistributorsBaseItem::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNDistributorsBaseItem>("CRVNDistributorsBaseItem", nullptr);
    return description;
}

std::shared_ptr<CRVNDistributorsBaseItem> CRVNDistributorsBaseItem::copy() const
{
    // The object is made from the receiver's run-time class, which is what lets a subclass's
    // copyFieldsTo cast it down to its own type.
    auto object = std::dynamic_pointer_cast<CRVNDistributorsBaseItem>(reflectedClass().newObject());
    copyFieldsTo(*object);
    return object;
}

void CRVNDistributorsBaseItem::copyFieldsTo(CRVNDistributorsBaseItem& /*copy*/) const
{
}

std::string CRVNDistributorsBaseItem::debugDescription() const
{
    std::string lines;
    describeFields(lines);
    return "<" + reflectedClass().name() + "> {\n" + lines + "}";
}

void CRVNDistributorsBaseItem::describeFields(std::string& /*lines*/) const
{
}

void CRVNDistributorsBaseItem::describeField(std::string& lines, std::string_view name, std::string_view value)
{
    lines.append("    ").append(name).append(" = ").append(value).append(";\n");
}
