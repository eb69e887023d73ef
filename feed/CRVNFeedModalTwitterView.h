// The modal page of a tweet card: the post's text, its author's photo, name and handle, and the
// post's permanent link. The page keeps what it is given; a value the card did not have is nothing.
#pragma once

#include "home/CRVNModalView.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

class CRVNFeedModalTwitterView : public CRVNModalView {
public:
    CRVNFeedModalTwitterView(std::optional<std::string> tweet, std::optional<fnd::URL> userPhotoURL, std::optional<std::string> userName,
        std::optional<std::string> twitterHandle, std::optional<fnd::URL> tweetLinkURL);
    // initWithTweet:andUserPhotoURL:userName:twitterHandle:andTweetLinkURL:
    static std::shared_ptr<CRVNFeedModalTwitterView> create(std::optional<std::string> tweet, std::optional<fnd::URL> userPhotoURL,
        std::optional<std::string> userName, std::optional<std::string> twitterHandle, std::optional<fnd::URL> tweetLinkURL);

    std::string className() const override { return "CRVNFeedModalTwitterView"; }

    const std::optional<std::string>& tweet() const { return m_tweet; }
    const std::optional<fnd::URL>& userPhotoURL() const { return m_userPhotoURL; }
    const std::optional<std::string>& userName() const { return m_userName; }
    const std::optional<std::string>& twitterHandle() const { return m_twitterHandle; }
    const std::optional<fnd::URL>& tweetLinkURL() const { return m_tweetLinkURL; }

private:
    std::optional<std::string> m_tweet;
    std::optional<fnd::URL> m_userPhotoURL;
    std::optional<std::string> m_userName;
    std::optional<std::string> m_twitterHandle;
    std::optional<fnd::URL> m_tweetLinkURL;
};
