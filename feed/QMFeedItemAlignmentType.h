// The layout variant of a feed card.
#pragma once

enum QMFeedItemAlignmentType : long {
    // The photo sits at the card's left edge.
    QMFeedItemAlignmentTypePhotoLeft = 0,
    // The photo sits at the card's right edge.
    QMFeedItemAlignmentTypePhotoRight = 1,
    // Every new cell; the alternating cards lay it out like PhotoLeft (they test for PhotoRight only).
    QMFeedItemAlignmentTypeDefault = 2,
    // Cards without a side variant answer this whatever is stored.
    QMFeedItemAlignmentTypeFullWidth = 3,
};
