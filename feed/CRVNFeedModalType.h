// The modal page a feed card opens when tapped. Cards without a page keep None.
#pragma once

enum CRVNFeedModalType : long {
    CRVNFeedModalTypeNone = 0,
    CRVNFeedModalTypeTwitter = 1,
    CRVNFeedModalTypeInstagram = 2,
    CRVNFeedModalTypeGallery = 3,
};
