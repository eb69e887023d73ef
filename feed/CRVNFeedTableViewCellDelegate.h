// What a feed card asks of the page that shows it. Every operation is optional: a card sends one
// only when its delegate answers it, and otherwise a tap only animates the card.
#pragma once

#include "content/QMForward.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/IndexPath.h"

#include <nlohmann/json.hpp>

#include <string>

class QMFeedItemTableViewCell;
namespace fnd {
class URL;
}

class CRVNFeedTableViewCellDelegate {
public:
    virtual ~CRVNFeedTableViewCellDelegate() = default;

    enum class Operation {
        DidSelectCellAtIndexPath,
        DidSelectCellWithContent,
        CellRequestedToOpenUrl,
        CellRequestedToPlayVideoWithId,
        CellRequestedToHandleContent,
        CellButtonWasTappedAtIndexPath,
        CellRequestedToHandleDeepLinking,
    };
    virtual bool answers(Operation) const { return false; }

    // The default selection of a card without an action of its own.
    virtual void didSelectCellAtIndexPath(const ui::IndexPath& /*indexPath*/) {}
    // Open the modal page of `contentType` with `content`, growing out of `referencePoint`.
    virtual void didSelectCell(QMFeedItemTableViewCell& /*cell*/, const ui::IndexPath& /*indexPath*/, const nlohmann::json& /*content*/,
        long /*contentType*/, gfx::Point /*referencePoint*/) {}
    virtual void cellRequestedToOpenUrl(const fnd::URL& /*url*/) {}
    virtual void cellRequestedToPlayVideoWithId(const std::string& /*videoId*/) {}
    // Open the page of a show or a collection.
    virtual void cellRequestedToHandleContent(const std::shared_ptr<QMContent>& /*content*/) {}
    virtual void cellButtonWasTappedAtIndexPath(const ui::IndexPath& /*indexPath*/) {}
    virtual void cellRequestedToHandleDeepLinking(const fnd::URL& /*url*/) {}
};
