// The base of the provider list's model objects (CRVNDistributorsModel and the items inside it):
// reflection for the provider-list parser, copying, and a debug description.
#pragma once

#include "content/QMReflection.h"

#include <memory>
#include <string>

class CRVNDistributorsBaseItem : public QMReflectable {
public:
    CRVNDistributorsBaseItem() = default;
    ~CRVNDistributorsBaseItem() override;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // A new object of the receiver's own class (made plainly) with the receiver's fields.
    std::shared_ptr<CRVNDistributorsBaseItem> copy() const;

    // The class's name, then its fields one per line between braces, each class adding its own to
    // its superclass's lines.
    std::string debugDescription() const;

protected:
    CRVNDistributorsBaseItem(const CRVNDistributorsBaseItem&) = default;
    CRVNDistributorsBaseItem& operator=(const CRVNDistributorsBaseItem&) = default;
    // Copies the receiver's fields into a new object of its class; each subclass adds its own.
    virtual void copyFieldsTo(CRVNDistributorsBaseItem& copy) const;
    // Appends "name = value;" lines of the receiver's fields; each subclass adds its own.
    virtual void describeFields(std::string& lines) const;
    static void describeField(std::string& lines, std::string_view name, std::string_view value);
};
