// The logo list of a TV provider ("thumbnail" elements). The provider-list parser names the list
// property of the "thumbnail" element through this class; CRVNDistributorsThumbnails, the
// provider's logo container, is one.
#pragma once

#include "signin/CRVNDistributorsBaseItem.h"

#include <memory>
#include <vector>

class CRVNDistributorsThumbnailItem;

class CRVNDistributorsThumbnail : public CRVNDistributorsBaseItem {
public:
    CRVNDistributorsThumbnail();
    ~CRVNDistributorsThumbnail() override;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // The logos in reply order; empty at first. A copy shares the items.
    const std::vector<std::shared_ptr<CRVNDistributorsThumbnailItem>>& thumbnail() const { return m_thumbnail; }
    void setThumbnail(std::vector<std::shared_ptr<CRVNDistributorsThumbnailItem>> value) { m_thumbnail = std::move(value); }

protected:
    void copyFieldsTo(CRVNDistributorsBaseItem& copy) const override;
    void describeFields(std::string& lines) const override;

private:
    std::vector<std::shared_ptr<CRVNDistributorsThumbnailItem>> m_thumbnail;
};
