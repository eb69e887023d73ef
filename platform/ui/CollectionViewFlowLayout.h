// The flow layout: items in lines, one line after another in the scroll direction (vertical: rows
// of items left to right, going down; horizontal: columns top to bottom, going right), sections one
// after another with their insets. Item sizes, insets and spacings come from the collection view's
// delegate where it gives them (CollectionViewDelegateFlowLayout), else from the layout's
// properties. Lines that are full spread their items evenly; the last line of a section keeps the
// minimum spacing from the start.
#pragma once

#include "platform/ui/CollectionViewLayout.h"

#include <map>
#include <vector>

namespace ui {

enum class CollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };

class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    CollectionViewScrollDirection scrollDirection() const { return m_scrollDirection; }
    void setScrollDirection(CollectionViewScrollDirection direction) { m_scrollDirection = direction; }
    gfx::Size itemSize() const { return m_itemSize; }
    void setItemSize(gfx::Size size) { m_itemSize = size; }
    // Between lines, and between items of a line.
    double minimumLineSpacing() const { return m_minimumLineSpacing; }
    void setMinimumLineSpacing(double spacing) { m_minimumLineSpacing = spacing; }
    double minimumInteritemSpacing() const { return m_minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(double spacing) { m_minimumInteritemSpacing = spacing; }
    const gfx::EdgeInsets& sectionInset() const { return m_sectionInset; }
    void setSectionInset(const gfx::EdgeInsets& insets) { m_sectionInset = insets; }

    void prepareLayout(CollectionView& collectionView) override;
    gfx::Size collectionViewContentSize() const override { return m_contentSize; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const gfx::Rect& rect) const override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const override;

private:
    CollectionViewScrollDirection m_scrollDirection = CollectionViewScrollDirection::Vertical;
    gfx::Size m_itemSize { 50, 50 };
    double m_minimumLineSpacing = 10;
    double m_minimumInteritemSpacing = 10;
    gfx::EdgeInsets m_sectionInset;
    gfx::Size m_contentSize;
    std::vector<std::vector<gfx::Rect>> m_frames; // per section, per item
};

} // namespace ui
