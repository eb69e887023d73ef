/*
 * Answers questions about tiers and ids from the one list stored in reply order. The tier groups
 * and id lists are worked out anew on each call, so they follow setDistributor without any
 * refresh. orderedDistributors filters the list twice, takes the ids of each group and joins them.
 */
#include "signin/CRVNDistributorsModel.h"

#include "signin/CRVNDistributorsDistributorItem.h"

#include <algorithm>

CRVNDistributorsModel::CRVNDistributorsModel() = default;
CRVNDistributorsModel::~CRVNDistributorsModel() = default;

const QMReflectedClass& CRVNDistributorsModel::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNDistributorsModel>("CRVNDistributorsModel", &CRVNDistributorsBaseItem::reflection())
        .property("distributor", &CRVNDistributorsModel::setDistributor);
    return description;
}

CRVNDistributorsModel::Items CRVNDistributorsModel::tier0Distributors() const
{
    Items items;
    std::copy_if(m_distributor.begin(), m_distributor.end(), std::back_inserter(items), [](const auto& item) { return item && item->isTier0(); });
    return items;
}

CRVNDistributorsModel::Items CRVNDistributorsModel::nonTier0Distributors() const
{
    Items items;
    // An item without a tier compares unequal to "0" and lands here. Null entries are dropped by
    // both filters, so each remaining item falls into exactly one group.
    std::copy_if(m_distributor.begin(), m_distributor.end(), std::back_inserter(items), [](const auto& item) { return item && !item->isTier0(); });
    return items;
}

std::vector<std::string> CRVNDistributorsModel::getDistributorsIdFromArray(const Items& items)
{
    std::vector<std::string> ids;
    for (const auto& item : items) {
        if (item && item->_id())
            ids.push_back(*item->_id());
    }
    return ids;
}

std::vector<std::string> CRVNDistributorsModel::getTier0IdArray() const
{
    return getDistributorsIdFromArray(tier0Distributors());
}

std::optional<std::vector<std::string>> CRVNDistributorsModel::orderedDistributors() const
{
    // With A (tier "1"), B (tier "0"), C (no tier) and D (tier "0", no id) in the list, this gives
    // B, and the others A and C, so the result is B, A, C.
    auto ids = getTier0IdArray();
    auto others = getDistributorsIdFromArray(nonTier0Distributors());
    ids.insert(ids.end(), others.begin(), others.end());
    // Also reached when there are providers but none of them has an id.
    if (ids.empty())
        return std::nullopt;
    return ids;
}

void CRVNDistributorsModel::copyFieldsTo(CRVNDistributorsBaseItem& copy) const
{
    CRVNDistributorsBaseItem::copyFieldsTo(copy);
    // Giving the copy another list leaves the receiver's alone, but a setter called on an item
    // shows through both.
    static_cast<CRVNDistributorsModel&>(copy).m_distributor = m_distributor;
}

void CRVNDistributorsModel::describeFields(std::string& lines) const
{
    CRVNDistributorsBaseItem::describeFields(lines);
    describeField(lines, "distributor", std::to_string(m_distributor.size()) + " items");
}
