/*
 * Shows one feed item as a dimmed picture behind a centred text block. create() only stores the
 * item weakly; loadContent() reads it and builds the views, and the picture is requested on the
 * first layout after that, because its URL depends on the frame's size. When the image arrives,
 * its aspect ratio fixes the picture's height and another layout is asked for. Each step that
 * needs the item locks the weak pointer again and copes with the item being gone.
 */
#include "home/CRVNHomeShowFeedView.h"

#include "content/QMCollection.h"
#include "content/QMFeedItem.h"
#include "content/QMShow.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/TextValues.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutEngine.h"
#include "util/CRVNHelperFunctions.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <initializer_list>
#include <typeinfo>

std::shared_ptr<CRVNHomeShowFeedView> CRVNHomeShowFeedView::create(const std::shared_ptr<QMFeedItem>& feedItem)
{
    auto row = std::make_shared<CRVNHomeShowFeedView>();
    row->m_feedItem = feedItem;
    return row;
}

bool CRVNHomeShowFeedView::contentIsLocked(const std::shared_ptr<QMContent>& content)
{
    // Missing content counts as unlocked, as does content of a type other than the two below,
    // whatever access level it may have.
    if (!content)
        return false;
    // The type tag has to be tested before the static_cast, which does no check of its own.
    if (content->contentType() == QMContentType::Show)
        return fnd::boolValue(static_cast<const QMShow&>(*content).accessLevel());
    if (content->contentType() == QMContentType::Collection)
        return fnd::boolValue(static_cast<const QMCollection&>(*content).accessLevel());
    return false;
}

void CRVNHomeShowFeedView::loadContent()
{
    setUserInteractionEnabled(true);
    setClipsToBounds(true);
    setBackgroundColor(gfx::Color::black());

    m_backgroundImageView = std::make_shared<ui::ImageView>();
    m_backgroundImageView->setUserInteractionEnabled(true);
    m_backgroundImageView->setAlpha(kPictureAlpha);

    const auto item = m_feedItem.lock();
    const bool locked = item && contentIsLocked(item->content());
    std::string title;
    if (item && item->content())
        title = item->content()->name();
    // An unlocked item gets a hidden badge, so later sign-in changes can't reveal it. If the item
    // is gone by now, both texts are empty and the badge is hidden.
    m_labelView = CRVNHomeShowFeedLabelView::create(title, item ? item->displayLabel() : std::string(), !locked, locked);

    m_leftMargin = ui::View::create();
    m_rightMargin = ui::View::create();

    // The picture is added first so that it lies behind the text. The margins are plain views that
    // only take up width.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_backgroundImageView, m_leftMargin, m_labelView, m_rightMargin }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    setupConstraints();
}

void CRVNHomeShowFeedView::setupConstraints()
{
    auto self = shared_from_this();
    auto add = [this](const std::string& format, const std::string& name, const std::shared_ptr<ui::View>& view) {
        addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, { { name, view } }));
    };
    add("H:|[item]|", "item", m_backgroundImageView);
    // Only the top is pinned: the height isn't known until the image arrives and
    // setupImageWidthConstraints() adds it.
    add("V:|[item]", "item", m_backgroundImageView);
    // In a row 400 wide each margin is 16, which leaves 368 for the text block between them.
    for (const auto& margin : { m_leftMargin, m_rightMargin })
        addConstraint(ui::LayoutConstraint::constraintWithItem(margin, ui::LayoutAttribute::Width, ui::LayoutRelation::Equal, self,
            ui::LayoutAttribute::Width, kMarginWidthFraction, 0));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[leftMargin][item][rightMargin]|", 0, {},
        { { "leftMargin", m_leftMargin }, { "item", m_labelView }, { "rightMargin", m_rightMargin } }));
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_labelView, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal, self,
        ui::LayoutAttribute::CenterY, 1.0, 0));
}

void CRVNHomeShowFeedView::layoutSubviews()
{
    // The title wraps at the text block's width (the row's width less the two margins); a new
    // width changes the title's height, so the constraints are solved again.
    const double titleWidth = bounds().width() * (1 - 2 * kMarginWidthFraction);
    // The width comes from the same formula each time, so an unchanged row compares equal and
    // skips the extra solve.
    if (m_labelView && m_labelView->titleLabel()->preferredMaxLayoutWidth() != titleWidth) {
        m_labelView->titleLabel()->setPreferredMaxLayoutWidth(titleWidth);
        ui::LayoutEngine::updateLayout(*this);
    }
    ui::View::layoutSubviews();
    // The picture view is null until loadContent() has run, and a layout before that leaves the
    // request for a later pass. The flag is set before the call, so the layout that follows the
    // image's arrival doesn't ask again.
    if (!m_visualAssetsRequested && m_backgroundImageView) {
        m_visualAssetsRequested = true;
        loadVisualAssets();
    }
}

void CRVNHomeShowFeedView::loadVisualAssets()
{
    const auto item = m_feedItem.lock();
    // Without an item or a feature image no height constraint is added either.
    if (!item || !item->featureImage()) {
        m_backgroundImageView->setImage(nullptr);
        return;
    }
    const auto url = item->featureImage()->assetURLForContainerSize(m_backgroundImageView->frame().size);
    std::weak_ptr<CRVNHomeShowFeedView> weak = std::static_pointer_cast<CRVNHomeShowFeedView>(shared_from_this());
    crvn_image_view::useCachedImage(m_backgroundImageView, url, [weak](const std::shared_ptr<gfx::Image>&) {
        if (auto self = weak.lock())
            self->setupImageWidthConstraints();
    });
}

void CRVNHomeShowFeedView::setupImageWidthConstraints()
{
    // The image is read back from the view and not from the callback's argument, so the view must
    // hold it by the time the callback runs. An image of 1600 by 900 gives 0.5625, which makes a
    // picture 400 wide 225 tall.
    const double ratio = heightToWidthRatio(m_backgroundImageView->image(), 1);
    m_backgroundImageView->addConstraint(ui::LayoutConstraint::constraintWithItem(m_backgroundImageView, ui::LayoutAttribute::Height,
        ui::LayoutRelation::Equal, m_backgroundImageView, ui::LayoutAttribute::Width, ratio, 0));
    setNeedsLayout();
}

void CRVNHomeShowFeedView::updateLockViewForUserAuthenticated(bool authenticated)
{
    // Before loadContent() there is no text block, and the state is dropped, not remembered, so it
    // has to be sent after loading.
    if (m_labelView)
        m_labelView->updateLockViewForUserAuthenticated(authenticated);
}
