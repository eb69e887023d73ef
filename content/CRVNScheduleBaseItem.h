// The base of the schedule's model objects: the "id" attribute of the element, and copying.
#pragma once

#include "content/QMReflection.h"

#include <memory>
#include <optional>
#include <string>

class CRVNScheduleBaseItem : public QMReflectable {
public:
    CRVNScheduleBaseItem() = default;
    ~CRVNScheduleBaseItem() override;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // A new object of the receiver's own class with the same fields.
    std::shared_ptr<CRVNScheduleBaseItem> copy() const;

    const std::optional<std::string>& _id() const { return m_id; }
    void set_id(std::optional<std::string> value) { m_id = std::move(value); }

protected:
    CRVNScheduleBaseItem(const CRVNScheduleBaseItem&) = default;
    CRVNScheduleBaseItem& operator=(const CRVNScheduleBaseItem&) = default;
    // Copies the receiver's fields into a new object of its class; each subclass adds its own.
    virtual void copyFieldsTo(CRVNScheduleBaseItem& copy) const;

private:
    std::optional<std::string> m_id;
};
