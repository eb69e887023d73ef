// One logo of a TV provider: its image URL (the element's text) and its type ("main" or
// "selector").
#pragma once

#include "signin/CRVNDistributorsBaseItem.h"

#include <optional>
#include <string>

class CRVNDistributorsThumbnailItem : public CRVNDistributorsBaseItem {
public:
    CRVNDistributorsThumbnailItem() = default;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    std::shared_ptr<CRVNDistributorsThumbnailItem> copy() const { return std::static_pointer_cast<CRVNDistributorsThumbnailItem>(CRVNDistributorsBaseItem::copy()); }

    // The element's text ("__text" of the reply): the logo's image URL.
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> value) { m_text = std::move(value); }
    const std::optional<std::string>& _type() const { return m_type; }
    void set_type(std::optional<std::string> value) { m_type = std::move(value); }

protected:
    void copyFieldsTo(CRVNDistributorsBaseItem& copy) const override;
    void describeFields(std::string& lines) const override;

private:
    std::optional<std::string> m_text;
    std::optional<std::string> m_type;
};
