// The show of a schedule entry: its id and name.
#pragma once

#include "content/CRVNScheduleBaseItem.h"

// Adds a name to the base item and hooks into its reflection and copying, so that the parser can
// fill a show and a schedule entry can keep its own copy of it.
class CRVNScheduleShowItem : public CRVNScheduleBaseItem {
public:
    CRVNScheduleShowItem() = default;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // Hides the base's copy() to give the narrower type; the cast holds because the base creates
    // an object of the receiver's class.
    std::shared_ptr<CRVNScheduleShowItem> copy() const { return std::static_pointer_cast<CRVNScheduleShowItem>(CRVNScheduleBaseItem::copy()); }

    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> value) { m_name = std::move(value); }

protected:
    void copyFieldsTo(CRVNScheduleBaseItem& copy) const override;

private:
    std::optional<std::string> m_name;
};
