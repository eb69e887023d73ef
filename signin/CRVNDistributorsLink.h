// A TV provider's web address: the text of the provider's "link" element.
#pragma once

#include "signin/CRVNDistributorsBaseItem.h"

#include <optional>
#include <string>

class CRVNDistributorsLink : public CRVNDistributorsBaseItem {
public:
    CRVNDistributorsLink() = default;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    std::shared_ptr<CRVNDistributorsLink> copy() const { return std::static_pointer_cast<CRVNDistributorsLink>(CRVNDistributorsBaseItem::copy()); }

    // The element's text ("__text" of the reply).
    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string> value) { m_text = std::move(value); }

protected:
    void copyFieldsTo(CRVNDistributorsBaseItem& copy) const override;
    void describeFields(std::string& lines) const override;

private:
    std::optional<std::string> m_text;
};
