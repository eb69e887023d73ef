/*
 * Acts as data source and delegate of its own collection view, over a provider list gathered once
 * in buildViews(). The row number ties the methods together: rows below the list's size are
 * providers and the next one is the "more providers" cell, so the item count, the cell content and
 * the tap handling must keep the same split. The auth object's provider model has to be loaded
 * before create(), since later changes to it don't reach the list.
 */
#include "signin/CRVNLoginProviderSelectorGrid.h"

#include "platform/graphics/Image.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsThumbnails.h"
#include "signin/CRVNLoginProviderSelectorCell.h"
#include "util/CRVNDeviceUtil.h"

// Keys must equal the provider ids exactly, including case; values are image names for
// gfx::Image::imageNamed(). The map is built on the first call and shared after that.
const std::map<std::string, std::string>& CRVNLoginProviderSelectorGrid::builtInLogos()
{
    static const std::map<std::string, std::string> logos {
        { "ATT", "logo-atandt-uverse-color" },
        { "Charter_Direct", "logo-charter-color" },
        { "Cox", "logo-cox-color" },
        { "Dish", "logo-dish-color" },
        { "DTV", "logo-directTV-color" },
        { "Verizon", "logo-verizon-fios-color" },
        { "Cablevision", "logo-optimum-color" },
        { "Brightwave_SSO", "logo-brightwave-color" },
    };
    return logos;
}

std::shared_ptr<CRVNLoginProviderSelectorGrid> CRVNLoginProviderSelectorGrid::create()
{
    auto grid = std::make_shared<CRVNLoginProviderSelectorGrid>();
    // A separate step after construction, because buildViews() needs shared_from_this().
    grid->buildViews();
    return grid;
}

void CRVNLoginProviderSelectorGrid::buildViews()
{
    m_providersWithImage = builtInLogos();
    // Without a model the list stays empty and the grid shows just the "more providers" cell. Null
    // entries are dropped here, which lets the cell and tap code use the entries unchecked.
    if (const auto& model = CRVNAuth::sharedAuth().distributorsModel()) {
        for (const auto& item : model->distributor()) {
            if (item && item->_tier() == "0")
                m_dynamicProvidersArray.push_back(item);
        }
    }

    m_collectionView = ui::CollectionView::create({}, std::make_shared<ui::CollectionViewFlowLayout>());
    m_collectionView->setBackgroundColor(gfx::Color::whiteColor());
    m_collectionView->setAccessibilityIdentifier("providerGrid");
    m_collectionView->registerCellClass<CRVNLoginProviderSelectorCell>(kCellIdentifier);
    auto self = std::static_pointer_cast<CRVNLoginProviderSelectorGrid>(shared_from_this());
    // Weak, since the grid owns the collection view and a strong link back would form a cycle.
    m_collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    m_collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    addSubview(m_collectionView);
}

double CRVNLoginProviderSelectorGrid::gridHeight()
{
    return isIPadDevice() ? kTabletHeight : kPhoneHeight;
}

// Each cell gives up its share of the gaps, so a row exactly fills the width. On tablets, 800
// gives 160 - 12 = 148, and 5 x 148 + 4 x 15 = 800. On phones, 310 gives 155 - 5 = 150, and 2 x
// 150 + 10 = 310.
gfx::Size CRVNLoginProviderSelectorGrid::itemSizeForCollectionWidth(double width)
{
    // Five columns with 15-pt gaps on tablets, two with a 10-pt gap on phones.
    if (isIPadDevice())
        return { 0.2 * width - 15.0 * 4 / 5, 112 };
    return { 0.5 * width - 10.0 * 1 / 2, 80 };
}

void CRVNLoginProviderSelectorGrid::layoutSubviews()
{
    const auto area = bounds();
    // The two margins take 56 pt, so a narrower grid, such as one not yet laid out, gets width 0
    // and not a negative one.
    m_collectionView->setFrame({ kSideMargin, 0, std::max(0.0, area.width() - 2 * kSideMargin), area.height() });
}

int CRVNLoginProviderSelectorGrid::collectionViewNumberOfItemsInSection(ui::CollectionView&, int)
{
    // The extra item is the "more providers" cell, so the count is at least 1.
    return static_cast<int>(m_dynamicProvidersArray.size()) + 1;
}

std::shared_ptr<ui::CollectionViewCell> CRVNLoginProviderSelectorGrid::collectionViewCellForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<CRVNLoginProviderSelectorCell>(collectionView.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath));
    const auto item = static_cast<size_t>(indexPath.row);
    if (item >= m_dynamicProvidersArray.size()) {
        cell->setAccessibilityIdentifier({}); // a reused cell may have held a provider
        cell->loadContentWithTitle(kMoreProvidersTitle);
        return cell;
    }
    const auto& provider = m_dynamicProvidersArray[item];
    // Scripts and tests pick a provider by its id.
    cell->setAccessibilityIdentifier(std::string(kProviderCellIdentifierPrefix) + provider->_id().value_or(std::string()));
    // The choice rests on whether a logo URL exists, not on whether it loads: a failed download
    // does not lead to the built-in logo or the name below.
    if (provider->thumbnails()) {
        if (auto url = provider->thumbnails()->thumbnailURLWithType(CRVNDistributorThumbnailTypeSelector)) {
            cell->loadContentWithImageURL(url);
            return cell;
        }
    }
    if (provider->_id()) {
        if (auto logo = m_providersWithImage.find(*provider->_id()); logo != m_providersWithImage.end()) {
            cell->loadContentWithImage(gfx::Image::imageNamed(logo->second));
            return cell;
        }
    }
    // Last resort; a provider without a name gets a cell with empty text.
    cell->loadContentWithTitle(provider->name().value_or(std::string()));
    return cell;
}

// Taps are handled at the should-select question, before the cell becomes selected; returning true
// then lets the selection go ahead.
bool CRVNLoginProviderSelectorGrid::collectionViewShouldSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    const auto item = static_cast<size_t>(indexPath.row);
    auto delegate = m_delegate.lock();
    // The position counts from zero, so the third provider stores 2, and it is stored even when no
    // delegate is left to hear of the tap.
    if (item < m_dynamicProvidersArray.size()) {
        // The position goes with the provider-click analytics, so it is set before the id goes up.
        CRVNAuth::sharedAuth().setCableProviderPosition(static_cast<int64_t>(item));
        if (delegate)
            delegate->didProviderClicked(m_dynamicProvidersArray[item]->_id().value_or(std::string()));
    } else if (delegate) {
        delegate->didMoreProvidersClicked();
    }
    return true;
}

std::optional<gfx::Size> CRVNLoginProviderSelectorGrid::collectionViewSizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath&)
{
    // This width already excludes the side margins: a 366-pt grid passes 310.
    return itemSizeForCollectionWidth(collectionView.bounds().width());
}
