// One featured row of the home screen: the item's picture at 0.4 over black, with the text block
// (violator line, title, lock badge) centred on it between side margins of 0.04 of the row's width.
// The picture is asked for once, on the row's first layout (its frame then picks the image size),
// through the shared image file cache; when it arrives the picture takes the image's aspect ratio
// (ratio 1 for an image without width). Rows without a feature image stay black under the text.
//
// Only content of exactly the show or collection class (not a subclass) can be locked: its access
// level's boolean value decides.
//
// Main thread only.
#pragma once

#include "home/CRVNHomeShowFeedLabelView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class QMContent;
class QMFeedItem;

class CRVNHomeShowFeedView : public ui::View {
public:
    static constexpr double kPictureAlpha = 0.4;
    static constexpr double kMarginWidthFraction = 0.04;

    // initWithFeedItem: the item is held weakly. The owner then sends loadContent and
    // updateLockViewForUserAuthenticated.
    static std::shared_ptr<CRVNHomeShowFeedView> create(const std::shared_ptr<QMFeedItem>& feedItem);

    std::string className() const override { return "CRVNHomeShowFeedView"; }

    std::shared_ptr<QMFeedItem> feedItem() const { return m_feedItem.lock(); }

    void loadContent();
    void layoutSubviews() override;
    void updateLockViewForUserAuthenticated(bool authenticated);

    // Whether a content item can need a sign-in.
    static bool contentIsLocked(const std::shared_ptr<QMContent>& content);

    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return m_backgroundImageView; }
    const std::shared_ptr<CRVNHomeShowFeedLabelView>& labelView() const { return m_labelView; }
    const std::shared_ptr<ui::View>& leftMargin() const { return m_leftMargin; }
    const std::shared_ptr<ui::View>& rightMargin() const { return m_rightMargin; }

private:
    void setupConstraints();
    void loadVisualAssets();
    void setupImageWidthConstraints();

    std::weak_ptr<QMFeedItem> m_feedItem;
    std::shared_ptr<ui::ImageView> m_backgroundImageView;
    std::shared_ptr<CRVNHomeShowFeedLabelView> m_labelView;
    std::shared_ptr<ui::View> m_leftMargin;
    std::shared_ptr<ui::View> m_rightMargin;
    bool m_visualAssetsRequested = false;
};
