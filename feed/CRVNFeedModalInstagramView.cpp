#include "feed/CRVNFeedModalInstagramView.h"

CRVNFeedModalInstagramView::CRVNFeedModalInstagramView(std::optional<std::string> instagramHandler, std::optional<std::string> description,
    std::optional<fnd::URL> photoURL, std::shared_ptr<gfx::Image> profilePhoto, std::optional<std::string> timePosted,
    std::optional<fnd::URL> instagramPostURL)
    : m_instagramHandler(std::move(instagramHandler))
    , m_description(std::move(description))
    , m_photoURL(std::move(photoURL))
    , m_profilePhoto(std::move(profilePhoto))
    , m_timePosted(std::move(timePosted))
    , m_instagramPostURL(std::move(instagramPostURL))
{
}

std::shared_ptr<CRVNFeedModalInstagramView> CRVNFeedModalInstagramView::create(std::optional<std::string> instagramHandler,
    std::optional<std::string> description, std::optional<fnd::URL> photoURL, std::shared_ptr<gfx::Image> profilePhoto,
    std::optional<std::string> timePosted, std::optional<fnd::URL> instagramPostURL)
{
    auto page = std::make_shared<CRVNFeedModalInstagramView>(std::move(instagramHandler), std::move(description), std::move(photoURL),
        std::move(profilePhoto), std::move(timePosted), std::move(instagramPostURL));
    page->attachContainer();
    return page;
}
