// Image views that show remote images through the image file cache (CRVNDownloadManager).
//
// useCachedImage(view, url, onSuccess) clears the view and remembers the URL as the one it wants. A
// cached file is read on the high-priority queue and its image set on the main thread, at once; an
// uncached URL is downloaded, and when the cache announces the file the image is set and faded in
// (alpha from 0 back to the view's own over 0.4 s). The callback then runs on the main thread with the
// view's image (none when the file is not an image); it never runs without a URL.
//
// A view shows only the image of the URL it asked for last: a read or a download that finishes after
// the view asked for another URL is dropped, with its callback. A cached file that cannot be read is
// removed from the cache and downloaded again. A view that goes away stops observing the cache, and
// nothing is delivered to it afterwards.
//
// Main thread only. The views must be owned by std::shared_ptr (as ImageView::create makes them).
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class ImageView;
}

namespace crvn_image_view {

using SuccessBlock = std::function<void(const std::shared_ptr<gfx::Image>& image)>;

// Shows the URL's image through the cache; without a URL the view is cleared and nothing else
// happens.
void useCachedImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<fnd::URL>& url, SuccessBlock onSuccess);
// The same without a callback: a cached file is read at once, and the view keeps its current image
// until the new one is set.
void useCachedImage(const std::shared_ptr<ui::ImageView>& view, const std::optional<fnd::URL>& url);
// Handles the cache's announcement of a stored file: sets the image when it is the view's URL.
void didDownloadItem(const std::shared_ptr<ui::ImageView>& view, const fnd::Notification& notification);

// The URL the view asked for last, if any.
std::optional<fnd::URL> downloadURL(const ui::ImageView& view);

} // namespace crvn_image_view
