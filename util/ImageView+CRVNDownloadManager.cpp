#include "util/ImageView+CRVNDownloadManager.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/FileContents.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "util/CRVNDownloadManager.h"

#include <functional>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace crvn_image_view {

namespace {

constexpr double kFadeInDuration = 0.4;

// What the cache knows of one image view: the URL it wants, the callback waiting for that URL's
// image and its observation of the cache's announcements.
struct CacheClient {
    std::weak_ptr<ui::ImageView> view;
    std::optional<fnd::URL> downloadURL;
    SuccessBlock success;
    fnd::NotificationToken observation;
};

// Image views have no room for our state, so it lives here, keyed by the view. Entries of views that
// have gone are pruned whenever a view is added and whenever an announcement finds its view gone.
std::unordered_map<const ui::ImageView*, std::shared_ptr<CacheClient>>& clients()
{
    static auto* table = new std::unordered_map<const ui::ImageView*, std::shared_ptr<CacheClient>>;
    return *table;
}

void pruneGoneViews()
{
    std::erase_if(clients(), [](const auto& entry) { return entry.second->view.expired(); });
}

std::shared_ptr<CacheClient> existingClient(const ui::ImageView& view)
{
    auto found = clients().find(&view);
    if (found == clients().end())
        return nullptr;
    // The entry of a view that has gone may sit at the address of a new one.
    if (found->second->view.lock().get() != &view)
        return nullptr;
    return found->second;
}

std::shared_ptr<CacheClient> clientFor(const std::shared_ptr<ui::ImageView>& view)
{
    if (auto client = existingClient(*view))
        return client;
    pruneGoneViews();
    auto client = std::make_shared<CacheClient>();
    client->view = view;
    clients()[view.get()] = client;
    return client;
}

// A new wish replaces the last one, with its callback and its observation.
std::shared_ptr<CacheClient> startRequest(const std::shared_ptr<ui::ImageView>& view, const std::optional<fnd::URL>& url)
{
    auto client = clientFor(view);
    client->downloadURL = url;
    client->success = nullptr;
    client->observation.reset();
    return client;
}

bool stillWants(const ui::ImageView& view, const fnd::URL& url)
{
    auto client = existingClient(view);
    return client && client->downloadURL == url;
}

fnd::Result<std::string> readCachedFile(const std::filesystem::path& file)
{
    auto bytes = fnd::contentsOfFile(file);
    if (!bytes)
        return fnd::Error::withDescription(fnd::kCocoaErrorDomain, fnd::kFileReadNoSuchFileError,
            "The file \"" + file.filename().string() + "\" couldn't be opened.");
    return std::move(*bytes);
}

// Nothing when the bytes are not an image. The cache checked that its files decode when they came,
// so only the picture's size is read here: its pixels are decoded when it is first drawn, and a view
// that is never on screen (a row below the first screen, a carousel page not turned to) holds the
// compressed bytes alone. A picture that views show already (a feature in the hero and in its row at
// once) is not read again: the views share it, as they share any image. The table knows the pictures
// by their bytes and holds none of them. Main thread.
std::shared_ptr<gfx::Image> imageFromBytes(const std::string& bytes)
{
    using Key = std::tuple<size_t, size_t, double>; // bytes, their hash, the scale
    static auto* shown = new std::map<Key, std::weak_ptr<gfx::Image>>;
    const double scale = ui::Screen::mainScreen().scale();
    const Key key { bytes.size(), std::hash<std::string_view> {}(bytes), scale };
    if (auto found = shown->find(key); found != shown->end()) {
        if (auto image = found->second.lock())
            return image;
    }
    auto image = gfx::Image::imageWithDataDecodedWhenWanted(bytes, scale);
    if (!image.ok())
        return nullptr;
    std::erase_if(*shown, [](const auto& entry) { return entry.second.expired(); });
    (*shown)[key] = image.value();
    return image.value();
}

void logUnreadableFile(const fnd::Error& error)
{
    fnd::logMessage(fnd::format("Failed loading cache image data: %@", error.localizedDescription()));
    fnd::logMessage("Now trying to download the image again");
}

void downloadAndWait(const std::shared_ptr<ui::ImageView>& view, const std::shared_ptr<CacheClient>& client, const fnd::URL& url)
{
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    client->observation = fnd::NotificationCenter::defaultCenter().addObserverForName(kDownloadManagerDownloadedItemNotification,
        &cache, [weakView = std::weak_ptr<ui::ImageView>(view)](const fnd::Notification& notification) {
            auto view = weakView.lock();
            if (!view) {
                pruneGoneViews(); // drops this observation too
                return;
            }
            didDownloadItem(view, notification);
        });
    cache.downloadURL(url);
}

} // namespace

void useCachedImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<fnd::URL>& url, SuccessBlock onSuccess)
{
    if (!view)
        return;
    auto client = startRequest(view, url);
    view->setImage(nullptr);
    if (!url)
        return;

    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    auto file = cache.urlPath(url);
    if (!file) {
        client->success = std::move(onSuccess);
        downloadAndWait(view, client, *url);
        return;
    }
    fnd::WorkQueue::highPriority().asyncThenMain([file = *file] { return readCachedFile(file); },
        [weakView = std::weak_ptr<ui::ImageView>(view), url = *url, onSuccess = std::move(onSuccess)](fnd::Result<std::string> bytes) {
            auto view = weakView.lock();
            if (!view || !stillWants(*view, url))
                return;
            if (!bytes.ok()) {
                logUnreadableFile(bytes.error());
                CRVNDownloadManager::sharedDownloadManager().removeAssetForURL(url);
                auto client = clientFor(view);
                client->success = onSuccess;
                downloadAndWait(view, client, url);
                return;
            }
            view->setImage(imageFromBytes(bytes.value()));
            if (onSuccess)
                onSuccess(view->image());
        });
}

void useCachedImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<fnd::URL>& url)
{
    if (!view)
        return;
    auto client = startRequest(view, url);
    if (!url)
        return;

    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    if (auto file = cache.urlPath(url)) {
        auto bytes = readCachedFile(*file);
        if (bytes.ok()) {
            view->setImage(imageFromBytes(bytes.value()));
            return;
        }
        logUnreadableFile(bytes.error());
        cache.removeAssetForURL(url);
    }
    downloadAndWait(view, client, *url);
}

void didDownloadItem(const std::shared_ptr<ui::ImageView>& view, const fnd::Notification& notification)
{
    if (!view)
        return;
    auto client = existingClient(*view);
    if (!client || !client->downloadURL)
        return;
    if (!notification.userInfo.is_object() || !notification.userInfo.contains(client->downloadURL->absoluteString()))
        return; // another URL's file: keep waiting for ours

    std::shared_ptr<gfx::Image> image;
    if (auto file = CRVNDownloadManager::sharedDownloadManager().urlPath(client->downloadURL)) {
        if (auto bytes = readCachedFile(*file); bytes.ok())
            image = imageFromBytes(bytes.value());
    }
    view->setImage(std::move(image));
    client->observation.reset();

    const double alpha = view->alpha();
    view->setAlpha(0);
    ui::ViewAnimation::animateWithDuration(kFadeInDuration, [&] { view->setAlpha(alpha); });

    if (auto success = std::exchange(client->success, {}))
        success(view->image());
}

std::optional<fnd::URL> downloadURL(const ui::ImageView& view)
{
    auto client = existingClient(view);
    return client ? client->downloadURL : std::nullopt;
}

} // namespace crvn_image_view
