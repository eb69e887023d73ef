// Loading a remote image straight into an image view over HTTP, without any image cache.
//
// setImageWithURL(view, url) cancels the view's earlier request, if one is still on its way, and
// asks for the URL; the reply's image is set on the view on the main thread. Only the view's latest
// request ever sets an image: a reply of a replaced request is dropped. A failed request or a reply
// that is not an image leaves the view as it is. Without a URL the earlier request is cancelled and
// nothing else happens. A view that goes away gets nothing.
//
// Main thread only. The views must be owned by std::shared_ptr (as ImageView::create makes them).
#pragma once

#include "platform/foundation/URL.h"

#include <memory>
#include <optional>

namespace ui {

class ImageView;

void setImageWithURL(const std::shared_ptr<ImageView>& view, const std::optional<fnd::URL>& url);
// Cancels the view's request in flight, if any.
void cancelImageRequest(const ImageView& view);
// Whether the view has a request in flight.
bool hasImageRequest(const ImageView& view);

} // namespace ui
