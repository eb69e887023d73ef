#include "feed/CRVNFeedModalTwitterView.h"

CRVNFeedModalTwitterView::CRVNFeedModalTwitterView(std::optional<std::string> tweet, std::optional<fnd::URL> userPhotoURL,
    std::optional<std::string> userName, std::optional<std::string> twitterHandle, std::optional<fnd::URL> tweetLinkURL)
    : m_tweet(std::move(tweet))
    , m_userPhotoURL(std::move(userPhotoURL))
    , m_userName(std::move(userName))
    , m_twitterHandle(std::move(twitterHandle))
    , m_tweetLinkURL(std::move(tweetLinkURL))
{
}

std::shared_ptr<CRVNFeedModalTwitterView> CRVNFeedModalTwitterView::create(std::optional<std::string> tweet, std::optional<fnd::URL> userPhotoURL,
    std::optional<std::string> userName, std::optional<std::string> twitterHandle, std::optional<fnd::URL> tweetLinkURL)
{
    auto page = std::make_shared<CRVNFeedModalTwitterView>(std::move(tweet), std::move(userPhotoURL), std::move(userName),
        std::move(twitterHandle), std::move(tweetLinkURL));
    page->attachContainer();
    return page;
}
