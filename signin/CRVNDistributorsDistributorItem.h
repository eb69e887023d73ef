// One TV provider of the video platform's provider list: its id (the same id the TV-provider
// authentication service uses), its ad-server id, its tier ("0" for a top provider), its display
// name, its web address and its logos. The sign-in service keeps a copy of the selected provider's
// item; telemetry reports its id.
#pragma once

#include "signin/CRVNDistributorsBaseItem.h"

#include <memory>
#include <optional>
#include <string>

class CRVNDistributorsLink;
class CRVNDistributorsThumbnails;

class CRVNDistributorsDistributorItem : public CRVNDistributorsBaseItem {
public:
    CRVNDistributorsDistributorItem();
    ~CRVNDistributorsDistributorItem() override;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // An independent item with the same fields: the link and the logo container are copied (the
    // logos themselves are shared).
    std::shared_ptr<CRVNDistributorsDistributorItem> copy() const
    {
        return std::static_pointer_cast<CRVNDistributorsDistributorItem>(CRVNDistributorsBaseItem::copy());
    }

    const std::optional<std::string>& _id() const { return m_id; }
    void set_id(std::optional<std::string> value) { m_id = std::move(value); }
    const std::optional<std::string>& _fwid() const { return m_fwid; }
    void set_fwid(std::optional<std::string> value) { m_fwid = std::move(value); }
    const std::optional<std::string>& _tier() const { return m_tier; }
    void set_tier(std::optional<std::string> value) { m_tier = std::move(value); }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> value) { m_name = std::move(value); }
    const std::shared_ptr<CRVNDistributorsLink>& link() const { return m_link; }
    void setLink(std::shared_ptr<CRVNDistributorsLink> value) { m_link = std::move(value); }
    const std::shared_ptr<CRVNDistributorsThumbnails>& thumbnails() const { return m_thumbnails; }
    void setThumbnails(std::shared_ptr<CRVNDistributorsThumbnails> value) { m_thumbnails = std::move(value); }

    bool isTier0() const { return m_tier == "0"; }

protected:
    void copyFieldsTo(CRVNDistributorsBaseItem& copy) const override;
    void describeFields(std::string& lines) const override;

private:
    std::optional<std::string> m_id;
    std::optional<std::string> m_fwid;
    std::optional<std::string> m_tier;
    std::optional<std::string> m_name;
    std::shared_ptr<CRVNDistributorsLink> m_link;
    std::shared_ptr<CRVNDistributorsThumbnails> m_thumbnails;
};
