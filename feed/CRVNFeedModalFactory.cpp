/*
 * Turns a card's numeric kind and JSON content into a modal page. Small helpers read the
 * dictionary and treat a missing key or a value of the wrong kind as nothing, or as 0 for numbers.
 * The factory method then matches the kind and passes the values to that page's create function.
 */
#include "feed/CRVNFeedModalFactory.h"

#include "feed/CRVNFeedModalGalleryView.h"
#include "feed/CRVNFeedModalInstagramView.h"
#include "feed/CRVNFeedModalTwitterView.h"
#include "platform/graphics/Image.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// The returned pointer refers into content, so it must not outlive that dictionary or a change to
// it. A key holding JSON null still yields a pointer; the callers' kind checks turn it away.
const nlohmann::json* entry(const nlohmann::json& content, const char* key)
{
    if (!content.is_object())
        return nullptr;
    const auto found = content.find(key);
    return found == content.end() ? nullptr : &*found;
}

std::optional<std::string> text(const nlohmann::json& content, const char* key)
{
    const auto* value = entry(content, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<fnd::URL> url(const nlohmann::json& content, const char* key)
{
    const auto value = text(content, key);
    return value ? fnd::URL::parse(*value) : std::nullopt;
}

double number(const nlohmann::json& content, const char* key)
{
    // Integers and floating-point values both pass; a number written as a string gives 0.
    const auto* value = entry(content, key);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

} // namespace

std::shared_ptr<CRVNModalView> CRVNFeedModalFactory::feedModalWithType(long type, const nlohmann::json& content)
{
    if (type == CRVNFeedModalTypeGallery) {
        // A photo without a URL keeps its place, so that the captions stay beside their photos.
        std::vector<std::optional<fnd::URL>> photos;
        if (const auto* list = entry(content, "photosURL"); list && list->is_array()) {
            for (const auto& item : *list)
                photos.push_back(item.is_string() ? fnd::URL::parse(item.get<std::string>()) : std::nullopt);
        }
        std::vector<std::string> captions;
        if (const auto* list = entry(content, "captions"); list && list->is_array()) {
            // A caption of the wrong kind becomes an empty string instead of being skipped: with
            // ["a", 5, "c"] the third photo still gets "c".
            for (const auto& item : *list)
                captions.push_back(item.is_string() ? item.get<std::string>() : std::string());
        }
        // The photo index is not checked against the list here; the gallery's constructor replaces
        // one outside the photos with 0.
        return CRVNFeedModalGalleryView::create(std::move(photos), std::move(captions), static_cast<float>(number(content, "clipSideSize")),
            static_cast<int>(number(content, "photoIndex")));
    }
    if (type == CRVNFeedModalTypeInstagram) {
        // Stays optional so that the image lookup is made only when a name was given; otherwise
        // the page receives a null image.
        const auto profilePhoto = text(content, "profilePhoto");
        return CRVNFeedModalInstagramView::create(text(content, "instagramHandler"), text(content, "description"), url(content, "photoURL"),
            profilePhoto ? gfx::Image::imageNamed(*profilePhoto) : nullptr, text(content, "timePosted"), url(content, "instagramPostURL"));
    }
    if (type == CRVNFeedModalTypeTwitter) {
        return CRVNFeedModalTwitterView::create(text(content, "tweet"), url(content, "userPhotoURL"), text(content, "userName"),
            text(content, "twitterHandle"), url(content, "tweetPostURL"));
    }
    return nullptr;
}
