// The modal page of an Instagram card: the author's name, the caption, the photo, the author's
// profile picture, when it was posted and the post's page. The page keeps what it is given; a value
// the card did not have is nothing.
#pragma once

#include "home/CRVNModalView.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"

#include <memory>
#include <optional>
#include <string>

class CRVNFeedModalInstagramView : public CRVNModalView {
public:
    CRVNFeedModalInstagramView(std::optional<std::string> instagramHandler, std::optional<std::string> description,
        std::optional<fnd::URL> photoURL, std::shared_ptr<gfx::Image> profilePhoto, std::optional<std::string> timePosted,
        std::optional<fnd::URL> instagramPostURL);
    // initWithInstagramHandler:andDescription:andPhotoURL:andProfilePhoto:andTimePosted:andInstragramPostURL:
    static std::shared_ptr<CRVNFeedModalInstagramView> create(std::optional<std::string> instagramHandler,
        std::optional<std::string> description, std::optional<fnd::URL> photoURL, std::shared_ptr<gfx::Image> profilePhoto,
        std::optional<std::string> timePosted, std::optional<fnd::URL> instagramPostURL);

    std::string className() const override { return "CRVNFeedModalInstagramView"; }

    const std::optional<std::string>& instagramHandler() const { return m_instagramHandler; }
    const std::optional<std::string>& postDescription() const { return m_description; }
    const std::optional<fnd::URL>& photoURL() const { return m_photoURL; }
    const std::shared_ptr<gfx::Image>& profilePhoto() const { return m_profilePhoto; }
    const std::optional<std::string>& timePosted() const { return m_timePosted; }
    const std::optional<fnd::URL>& instagramPostURL() const { return m_instagramPostURL; }

private:
    std::optional<std::string> m_instagramHandler;
    std::optional<std::string> m_description;
    std::optional<fnd::URL> m_photoURL;
    std::shared_ptr<gfx::Image> m_profilePhoto;
    std::optional<std::string> m_timePosted;
    std::optional<fnd::URL> m_instagramPostURL;
};
