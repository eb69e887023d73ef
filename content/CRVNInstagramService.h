// The client of the Instagram oEmbed service: turns the id of an Instagram post named in a show's
// feed into the post's title, author, picture and link for the feed's Instagram cell and its modal.
//
// Main thread only; callbacks run on the main queue, exactly one per look-up.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpSession.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CRVNInstagramService {
public:
    // Keys of the post dictionary: title and author (text), the picture's URL and the post's URL
    // (URL texts).
    static constexpr std::string_view kInstagramTitleKey = "instagramTitle";
    static constexpr std::string_view kInstagramAuthorKey = "instagramAuthor";
    static constexpr std::string_view kInstagramThumbnailKey = "instagramThumbnail";
    static constexpr std::string_view kInstagramURLKey = "instagramURL";
    // A reply that lacks the title or the author, or whose URLs do not form (code -1).
    static constexpr std::string_view kInstagramPostErrorDomain = "InstagramPostErrorDomain";

    using PostSuccess = std::function<void(const nlohmann::json& post)>;
    using FailureCallback = std::function<void(const fnd::Error&)>;

    // Created on first use (initPrivate); lives for the process.
    static CRVNInstagramService& sharedService();

    CRVNInstagramService(const CRVNInstagramService&) = delete;
    CRVNInstagramService& operator=(const CRVNInstagramService&) = delete;

    // Creates the request manager: the configuration's oEmbed base URL, the form encoder, the JSON
    // reply decoder, no pinning.
    void setupRequestManagers();
    const std::shared_ptr<net::HttpSession>& postRequestManager() const { return m_postRequestManager; }
    void setPostRequestManager(std::shared_ptr<net::HttpSession> manager) { m_postRequestManager = std::move(manager); }

    // Looks the post up by its id. Success gets the post dictionary; a reply without a picture gets
    // the post's large picture (the post URL followed by "media/?size=l"). A reply without title or
    // author fails with kInstagramPostErrorDomain (no error event); a failed request with its error.
    void requestPostWithForInstagramId(const std::string& postId, PostSuccess onSuccess, FailureCallback onFailure);

    // The post's URL: the Instagram web host's "/p/" followed by the encoded id.
    static std::string postURLForInstagramId(std::string_view postId);

private:
    CRVNInstagramService() = default;
    void initPrivate();

    std::shared_ptr<net::HttpSession> m_postRequestManager;
};
