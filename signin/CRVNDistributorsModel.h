// The TV-provider list: the providers in reply order, the top-tier ones ("_tier" "0") among them,
// and the provider ids in the order the sign-in offers them (top-tier providers first).
#pragma once

#include "signin/CRVNDistributorsBaseItem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRVNDistributorsDistributorItem;

class CRVNDistributorsModel : public CRVNDistributorsBaseItem {
public:
    using Items = std::vector<std::shared_ptr<CRVNDistributorsDistributorItem>>;

    CRVNDistributorsModel();
    ~CRVNDistributorsModel() override;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // A copy shares the provider items.
    std::shared_ptr<CRVNDistributorsModel> copy() const { return std::static_pointer_cast<CRVNDistributorsModel>(CRVNDistributorsBaseItem::copy()); }

    // The providers in reply order; empty at first.
    const Items& distributor() const { return m_distributor; }
    void setDistributor(Items value) { m_distributor = std::move(value); }

    // The top-tier providers of `distributor`, in list order, worked out on every read.
    Items tier0Distributors() const;
    // Keeps the list the start-up load hands over; reads go through `distributor` regardless.
    void setTier0Distributors(Items value) { m_tier0Distributors = std::move(value); }
    // The other providers (no tier, or a tier other than "0"), in list order.
    Items nonTier0Distributors() const;

    // The "_id" of each item that has one, in list order.
    static std::vector<std::string> getDistributorsIdFromArray(const Items& items);
    std::vector<std::string> getTier0IdArray() const;
    // The top-tier ids, then the others, each group in list order; nothing when there is none.
    std::optional<std::vector<std::string>> orderedDistributors() const;

protected:
    void copyFieldsTo(CRVNDistributorsBaseItem& copy) const override;
    void describeFields(std::string& lines) const override;

private:
    Items m_distributor;
    Items m_tier0Distributors;
};
