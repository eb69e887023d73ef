// The grid of the top TV providers (tier "0" of the sign-in service's provider list, fixed when the
// grid is made) with a last "MORE PROVIDERS" cell: five columns of 112-pt cells on tablets, two of
// 80-pt cells on phones, in a collection view of fixed height (2 and 5 rows) that scrolls the rest.
// A provider shows its "selector" logo, else the application's own logo for its id, else its name.
// A tap on a provider sets the sign-in service's cableProviderPosition to its place, then reports its
// id; a tap on the last cell reports "more providers".
#pragma once

#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CRVNDistributorsDistributorItem;

class CRVNLoginProviderSelectorGridDelegate {
public:
    virtual ~CRVNLoginProviderSelectorGridDelegate() = default;
    virtual void didProviderClicked(const std::string& providerId) = 0;
    virtual void didMoreProvidersClicked() = 0;
};

class CRVNLoginProviderSelectorGrid : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegateFlowLayout {
public:
    static constexpr const char* kCellIdentifier = "gridCell";
    static constexpr const char* kMoreProvidersTitle = "MORE PROVIDERS";
    // A provider cell's accessibility identifier: this prefix and the provider id.
    static constexpr const char* kProviderCellIdentifierPrefix = "provider-";
    static constexpr double kSideMargin = 28;
    static constexpr double kTabletHeight = 2 * 112 + 15;
    static constexpr double kPhoneHeight = 5 * 80 + 4 * 10;

    // The built-in logos by provider id.
    static const std::map<std::string, std::string>& builtInLogos();

    static std::shared_ptr<CRVNLoginProviderSelectorGrid> create();

    std::string className() const override { return "CRVNLoginProviderSelectorGrid"; }

    std::shared_ptr<CRVNLoginProviderSelectorGridDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNLoginProviderSelectorGridDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::map<std::string, std::string>& providersWithImage() const { return m_providersWithImage; }
    const std::vector<std::shared_ptr<CRVNDistributorsDistributorItem>>& dynamicProvidersArray() const { return m_dynamicProvidersArray; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    // The grid's fixed height on this device.
    static double gridHeight();
    // A cell's size for a collection width on this device.
    static gfx::Size itemSizeForCollectionWidth(double width);

    gfx::Size intrinsicContentSize() const override { return { kNoIntrinsicMetric, gridHeight() }; }
    void layoutSubviews() override;

    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    bool collectionViewShouldSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> collectionViewSizeForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

private:
    void buildViews();

    std::weak_ptr<CRVNLoginProviderSelectorGridDelegate> m_delegate;
    std::map<std::string, std::string> m_providersWithImage;
    std::vector<std::shared_ptr<CRVNDistributorsDistributorItem>> m_dynamicProvidersArray;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
