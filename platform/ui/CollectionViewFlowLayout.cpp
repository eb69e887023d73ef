/*
 * Turns section and item counts, sizes, insets and spacings into one stored frame per item, plus
 * the content size. prepareLayout does all the computing in a single pass over the sections, with
 * a running position that carries on from one section to the next. The queries only read the
 * stored frames, so they answer for the data and size seen by the last prepareLayout, and setters
 * take effect at the next one.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include "platform/ui/CollectionView.h"

#include <algorithm>

namespace ui {

void CollectionViewFlowLayout::prepareLayout(CollectionView& collectionView)
{
    // Null when the delegate is unset or doesn't implement the flow layout interface; the layout's
    // own properties then apply throughout.
    auto delegate = std::dynamic_pointer_cast<CollectionViewDelegateFlowLayout>(collectionView.collectionDelegate());
    bool vertical = m_scrollDirection == CollectionViewScrollDirection::Vertical;
    // Worked out along two axes: `along` is the scroll direction, `across` the lines' direction.
    double room = vertical ? collectionView.bounds().width() : collectionView.bounds().height();
    m_frames.clear();
    double along = 0;
    for (int s = 0; s < collectionView.numberOfSections(); ++s) {
        gfx::EdgeInsets inset = m_sectionInset;
        double lineSpacing = m_minimumLineSpacing, itemSpacing = m_minimumInteritemSpacing;
        if (delegate) {
            inset = delegate->collectionViewInsetForSectionAtIndex(collectionView, s).value_or(inset);
            lineSpacing = delegate->collectionViewMinimumLineSpacingForSectionAtIndex(collectionView, s).value_or(lineSpacing);
            itemSpacing = delegate->collectionViewMinimumInteritemSpacingForSectionAtIndex(collectionView, s).value_or(itemSpacing);
        }
        double startInset = vertical ? inset.left : inset.top;
        double endInset = vertical ? inset.right : inset.bottom;
        // Insets wider than the view leave 0 here instead of a negative width.
        double available = std::max(0.0, room - startInset - endInset);
        int count = collectionView.numberOfItemsInSection(s);
        std::vector<gfx::Size> sizes(static_cast<size_t>(count), m_itemSize);
        if (delegate) {
            for (int i = 0; i < count; ++i)
                sizes[static_cast<size_t>(i)] = delegate->collectionViewSizeForItemAtIndexPath(collectionView, { s, i }).value_or(m_itemSize);
        }
        auto acrossOf = [&](gfx::Size size) { return vertical ? size.width : size.height; };
        auto alongOf = [&](gfx::Size size) { return vertical ? size.height : size.width; };

        std::vector<gfx::Rect> frames(static_cast<size_t>(count));
        // Insets are added for an empty section too, so it still takes up space in the scroll
        // direction.
        along += vertical ? inset.top : inset.left;
        size_t first = 0;
        bool firstLine = true;
        while (first < sizes.size()) {
            // Fill a line.
            size_t end = first + 1;
            // The first item is taken without a check, so an item larger than the available room
            // gets a line to itself and the loop always moves on.
            double used = acrossOf(sizes[first]);
            // With 320 available, items 90 wide and spacing 10, the line grows 90, 190, 290; a
            // fourth item would need 390, so three fit.
            while (end < sizes.size() && used + itemSpacing + acrossOf(sizes[end]) <= available) {
                used += itemSpacing + acrossOf(sizes[end]);
                ++end;
            }
            // Line spacing goes between lines only, not before the first or after the last of a
            // section.
            if (!firstLine)
                along += lineSpacing;
            firstLine = false;
            bool lastLine = end == sizes.size();
            size_t n = end - first;
            double spacing = itemSpacing;
            // A line of one item has no gap to widen, and n - 1 would divide by zero; the item
            // stays at the start inset.
            if (!lastLine && n > 1) {
                // Takes the minimum gaps back out of `used` to get the bare item widths. In the
                // example above 290 - 20 = 270, and the spacing becomes (320 - 270) / 2 = 25,
                // which puts the items at 0, 115 and 230, the last ending at 320.
                double itemsTotal = used - itemSpacing * static_cast<double>(n - 1);
                spacing = (available - itemsTotal) / static_cast<double>(n - 1);
            }
            // The deepest item sets the depth of the line; an item 30 deep in a line of 50 starts
            // 10 further along.
            double lineDepth = 0;
            for (size_t i = first; i < end; ++i)
                lineDepth = std::max(lineDepth, alongOf(sizes[i]));
            double across = startInset;
            for (size_t i = first; i < end; ++i) {
                double offset = along + (lineDepth - alongOf(sizes[i])) / 2; // centred in the line
                frames[i] = vertical ? gfx::Rect { across, offset, sizes[i].width, sizes[i].height }
                                     : gfx::Rect { offset, across, sizes[i].width, sizes[i].height };
                across += acrossOf(sizes[i]) + spacing;
            }
            along += lineDepth;
            first = end;
        }
        along += vertical ? inset.bottom : inset.right;
        // Pushed even when the section is empty, so that the index in m_frames stays the section
        // number.
        m_frames.push_back(std::move(frames));
    }
    // Across the lines the content is as large as the view, even if an oversized item reaches
    // beyond it.
    m_contentSize = vertical ? gfx::Size { room, along } : gfx::Size { along, room };
}

// Tests every stored frame, section by section, which yields the index-path order that the base
// class promises. The cost grows with the total number of items, not with the size of the rect.
std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const gfx::Rect& rect) const
{
    std::vector<CollectionViewLayoutAttributes> result;
    for (size_t s = 0; s < m_frames.size(); ++s) {
        for (size_t i = 0; i < m_frames[s].size(); ++i) {
            if (m_frames[s][i].intersects(rect))
                result.push_back({ { static_cast<int>(s), static_cast<int>(i) }, m_frames[s][i] });
        }
    }
    return result;
}

// Gives nullopt for a section or row outside the last prepared layout, and so for every path
// before the first prepareLayout.
std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const
{
    if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= m_frames.size())
        return {};
    const auto& frames = m_frames[static_cast<size_t>(indexPath.section)];
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= frames.size())
        return {};
    return CollectionViewLayoutAttributes { indexPath, frames[static_cast<size_t>(indexPath.row)] };
}

} // namespace ui
