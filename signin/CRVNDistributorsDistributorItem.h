// One TV provider of the video platform's provider list: its id (the same id the TV-provider
// authentication service uses), its ad-server id, its tier ("0" for a top provider) and its display
// name. The sign-in service keeps a copy of the selected provider's item; telemetry reports its id.
//
// The provider's web address and logos, and the list model around the items, come with the
// provider-list reader.
#pragma once

#include <memory>
#include <optional>
#include <string>

class CRVNDistributorsDistributorItem {
public:
    CRVNDistributorsDistributorItem() = default;

    // An independent item with the same fields.
    std::shared_ptr<CRVNDistributorsDistributorItem> copy() const
    {
        return std::make_shared<CRVNDistributorsDistributorItem>(*this);
    }

    const std::optional<std::string>& _id() const { return m_id; }
    void set_id(std::optional<std::string> value) { m_id = std::move(value); }
    const std::optional<std::string>& _fwid() const { return m_fwid; }
    void set_fwid(std::optional<std::string> value) { m_fwid = std::move(value); }
    const std::optional<std::string>& _tier() const { return m_tier; }
    void set_tier(std::optional<std::string> value) { m_tier = std::move(value); }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> value) { m_name = std::move(value); }

private:
    std::optional<std::string> m_id;
    std::optional<std::string> m_fwid;
    std::optional<std::string> m_tier;
    std::optional<std::string> m_name;
};
