// Builds the modal page of a feed card from the card's kind and content dictionary. The dictionary's
// values go to the page's initialiser by key; a missing or mistyped value reaches the page as nothing
// (the gallery's two numbers as 0; a photo whose entry is no URL stays in its place as nothing, so
// that the captions keep to their photos). Strings stand for the URLs; the Instagram profile photo is the
// name of an image resource. The "title" entry is the overlay's, never the page's.
#pragma once

#include "feed/CRVNFeedModalType.h"

#include <nlohmann/json.hpp>

#include <memory>

class CRVNModalView;

class CRVNFeedModalFactory {
public:
    CRVNFeedModalFactory() = delete;

    // A new page for the tweet (1), Instagram (2) or gallery (3) kind; nothing for any other kind.
    static std::shared_ptr<CRVNModalView> feedModalWithType(long type, const nlohmann::json& content);
};
