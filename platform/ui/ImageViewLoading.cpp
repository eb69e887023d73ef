/*
 * Fetches an image over HTTP for a view and sets it only if that request is still the view's
 * current one. A map from view address to generation number and task is the shared state: starting
 * a request replaces the entry, cancelling removes it, and the reply handler compares its own
 * generation with the entry before touching the view.
 */
#include "platform/ui/ImageViewLoading.h"

#include "platform/graphics/Image.h"
#include "platform/net/HttpSession.h"
#include "platform/net/RawResponseDecoder.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <unordered_map>

namespace ui {

namespace {

struct PendingRequest {
    uint64_t generation = 0;
    net::HttpTask task;
};

net::HttpSession& imageSession()
{
    static net::HttpSession* session = [] {
        auto* made = new net::HttpSession();
        made->setResponseDecoder(std::make_shared<net::RawResponseDecoder>());
        return made;
    }();
    return *session;
}

// The request in flight of each view, by the view's address (main thread only).
std::unordered_map<const ImageView*, PendingRequest>& pendingRequests()
{
    static std::unordered_map<const ImageView*, PendingRequest> requests;
    return requests;
}

uint64_t nextGeneration()
{
    // Counting starts at 1, so the 0 of a fresh PendingRequest matches no request.
    static uint64_t generation = 0;
    return ++generation;
}

} // namespace

void cancelImageRequest(const ImageView& view)
{
    auto& requests = pendingRequests();
    auto found = requests.find(&view);
    if (found == requests.end())
        return;
    net::HttpTask task = found->second.task;
    // The entry goes before the cancel, so a reply handler run by the cancel would find nothing
    // and return.
    requests.erase(found);
    task.cancel();
}

bool hasImageRequest(const ImageView& view)
{
    return pendingRequests().count(&view) > 0;
}

void setImageWithURL(const std::shared_ptr<ImageView>& view, const std::optional<fnd::URL>& url)
{
    if (!view)
        return;
    cancelImageRequest(*view);
    if (!url)
        return;
    const uint64_t generation = nextGeneration();
    const ImageView* key = view.get();
    // The handler holds the view weakly, so a request does not prolong the view's life; the raw
    // address serves only as a map key.
    std::weak_ptr<ImageView> weakView = view;
    // Entered before the request starts, so that even a reply delivered inside get() finds its
    // generation.
    pendingRequests()[key].generation = generation;
    net::HttpTask task = imageSession().get(url->absoluteString(), nullptr, [key, generation, weakView](net::HttpReply reply) {
        auto& requests = pendingRequests();
        auto found = requests.find(key);
        // If request 7 was replaced by 8 for the same view, the reply to 7 finds 8 here and leaves
        // that entry alone. The same test covers a new view allocated at a dead one's address.
        if (found == requests.end() || found->second.generation != generation)
            return; // replaced or cancelled
        requests.erase(found);
        auto target = weakView.lock();
        if (!target || !reply.ok() || !reply.response)
            return;
        auto image = gfx::Image::imageWithData(reply.response->body);
        if (image)
            target->setImage(std::move(image).value());
    });
    // Looked up again because the handler may already have removed the entry, or a newer request
    // may have taken it; the task is stored only with its own generation.
    auto found = pendingRequests().find(key);
    if (found != pendingRequests().end() && found->second.generation == generation)
        found->second.task = task;
}

} // namespace ui
