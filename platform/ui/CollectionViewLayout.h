// How a collection view places its items: a layout computes every item's frame (its layout
// attributes) and the content size, and answers which items meet a rect. The collection view asks
// it again after reloadData, updates and a change of its size. CollectionViewFlowLayout is the one
// the screens use.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

#include <optional>
#include <vector>

namespace ui {

class CollectionView;

struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    gfx::Rect frame;
};

class CollectionViewLayout {
public:
    virtual ~CollectionViewLayout() = default;

    // Computes the layout for the collection view's current data and size.
    virtual void prepareLayout(CollectionView& collectionView) = 0;
    virtual gfx::Size collectionViewContentSize() const = 0;
    // The items whose frames meet the rect, in index-path order.
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const gfx::Rect& rect) const = 0;
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const = 0;
    // Where paging or a fling may come to rest (the proposed offset unless a layout knows better).
    virtual gfx::Point targetContentOffsetForProposedContentOffset(gfx::Point proposed) const { return proposed; }
};

} // namespace ui
