// A collection view: a scroll view of items in sections, placed by a layout (the flow layout unless
// another is given). Like the table view it keeps cells only for the items in sight, reusing those
// that leave through dequeueReusableCellWithReuseIdentifier (after prepareForReuse); a tap selects
// an item through the delegate. Paging and scrolling come from the scroll view.
//
// Updates: reloadData (clears the selection), and insertions, deletions and reloads of items, which
// keep the selection on the items that stay; counts that do not add up are a programming fault.
#pragma once

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

class CollectionView;
class TapGestureRecognizer;

enum class CollectionViewScrollPosition { None = 0, Top = 1, CenteredVertically = 2, Bottom = 4, Left = 8, CenteredHorizontally = 16, Right = 32 };

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int collectionViewNumberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(CollectionView&, const IndexPath&) = 0;
};

// Every operation is optional.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual bool collectionViewShouldDeselectItemAtIndexPath(CollectionView&, const IndexPath&) { return true; }
    virtual void collectionViewDidDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void collectionViewWillDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
    virtual void collectionViewDidEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
};

// What the flow layout asks of the delegate; nothing means "the layout's own property".
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    virtual std::optional<gfx::Size> collectionViewSizeForItemAtIndexPath(CollectionView&, const IndexPath&) { return {}; }
    virtual std::optional<gfx::EdgeInsets> collectionViewInsetForSectionAtIndex(CollectionView&, int /*section*/) { return {}; }
    virtual std::optional<double> collectionViewMinimumLineSpacingForSectionAtIndex(CollectionView&, int /*section*/) { return {}; }
    virtual std::optional<double> collectionViewMinimumInteritemSpacingForSectionAtIndex(CollectionView&, int /*section*/) { return {}; }
};

class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

    explicit CollectionView(const gfx::Rect& frame = {}, std::shared_ptr<CollectionViewLayout> layout = nullptr);
    ~CollectionView() override;
    static std::shared_ptr<CollectionView> create(const gfx::Rect& frame = {}, std::shared_ptr<CollectionViewLayout> layout = nullptr)
    {
        return std::make_shared<CollectionView>(frame, std::move(layout));
    }

    std::string className() const override { return "CollectionView"; }

    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return m_collectionDelegate.lock(); }
    // The delegate is also the scroll view's delegate.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    void registerCellFactory(std::string reuseIdentifier, CellFactory factory);
    template<typename CellClass>
    void registerCellClass(std::string reuseIdentifier)
    {
        registerCellFactory(std::move(reuseIdentifier), [] { return std::make_shared<CellClass>(); });
    }
    // A waiting cell (prepared for reuse), else a new one of the registered class; an identifier
    // with no registered class is a programming fault.
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier, const IndexPath& indexPath);
    size_t numberOfCellsCreated() const { return m_cellsCreated; }
    size_t numberOfReusableCells() const;

    void reloadData();
    int numberOfSections() const { return static_cast<int>(m_counts.size()); }
    int numberOfItemsInSection(int section) const;
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});

    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::optional<IndexPath> indexPathForItemAtPoint(gfx::Point point);
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath);
    void scrollToItemAtIndexPath(const IndexPath& indexPath, CollectionViewScrollPosition position, bool animated);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    std::vector<IndexPath> indexPathsForSelectedItems() const { return { m_selection.begin(), m_selection.end() }; }
    // By code: the delegate is not told.
    void selectItemAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, CollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated);
    // What a tap on the item does.
    void userSelectItemAtIndexPath(const IndexPath& indexPath);

    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override;

private:
    void loadIfNeeded();
    void invalidateLayout();
    void layoutVisibleItems();
    void recycle(const IndexPath& indexPath, std::shared_ptr<CollectionViewCell> cell);
    void applyItemChanges(const std::set<IndexPath>& deleted, const std::set<IndexPath>& inserted, const std::set<IndexPath>& reloaded);
    void handleTap(GestureRecognizer& recognizer);
    bool isValid(const IndexPath& indexPath) const;

    std::shared_ptr<CollectionViewLayout> m_layout;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_collectionDelegate;
    std::vector<int> m_counts;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> m_visibleCells;
    std::unordered_map<std::string, CellFactory> m_factories;
    std::unordered_map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> m_reusableCells;
    std::set<IndexPath> m_selection;
    std::shared_ptr<TapGestureRecognizer> m_tap;
    gfx::Size m_laidOutSize { -1, -1 };
    size_t m_cellsCreated = 0;
    int m_batchDepth = 0;
    bool m_loaded = false;
    bool m_layoutValid = false;
    bool m_tiling = false;
    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
};

} // namespace ui
