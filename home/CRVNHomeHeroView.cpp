/*
 * Runs one page of the hero: a picture over a looping, muted clip, with an info overlay and two
 * black layers. updateHeroInfoWithFeedItem fills the page from an item, stops the clip and notes
 * the new clip's URL without loading it; playVideoIfNeeded then acts on the player's status, and
 * runs again when the player view announces a loaded video. Fading the picture out reveals the
 * clip, and pauseVideoIfNeeded puts the picture back. The percentage setters store values that
 * layoutSubviews applies, and a tap reaches the container after a delay.
 */
#include "home/CRVNHomeHeroView.h"

#include "content/QMCollection.h"
#include "content/QMFeedItem.h"
#include "content/QMShow.h"
#include "content/QMVisualAsset.h"
#include "home/CRVNHomeHeroContainerView.h"
#include "platform/av/Player.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextValues.h"
#include "platform/graphics/Color.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNDownloadManager.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <typeinfo>

namespace {

// Only a show or a collection itself (not a subclass) can be locked on the hero.
bool isLockedOnHero(const std::shared_ptr<QMContent>& content)
{
    if (!content)
        return false;
    if (content->contentType() == QMContentType::Show)
        return fnd::boolValue(static_cast<const QMShow&>(*content).accessLevel());
    if (content->contentType() == QMContentType::Collection)
        return fnd::boolValue(static_cast<const QMCollection&>(*content).accessLevel());
    return false;
}

} // namespace

std::shared_ptr<CRVNHomeHeroView> CRVNHomeHeroView::create(const std::shared_ptr<CRVNHomeHeroContainerView>& container)
{
    auto page = std::make_shared<CRVNHomeHeroView>();
    page->m_container = container;
    page->m_infoView = CRVNHomeHeroInfoView::create();
    page->m_infoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    page->m_infoView->setTitle("");
    page->m_infoView->setViolator("");
    page->m_infoView->loadContent();
    page->m_infoView->setupConstraints();
    // The page keeps the recognizer, so a strong pointer in its handler would keep the page alive
    // for good.
    std::weak_ptr<ui::View> weakPage = page;
    page->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weakPage](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<CRVNHomeHeroView>(weakPage.lock()))
            self->handleSingleTap();
    }));
    // Not done in a constructor: both methods call shared_from_this(), which works only once a
    // shared_ptr owns the page.
    page->loadContent();
    page->setupConstraints();
    return page;
}

CRVNHomeHeroView::~CRVNHomeHeroView()
{
    // The destructor's body runs before the members are destroyed, so the observation ends before
    // the page lets go of the player view it was registered with.
    m_videoLoadedObservation.reset();
}

void CRVNHomeHeroView::loadContent()
{
    setBackgroundColor(gfx::Color::black());
    setClipsToBounds(true);

    m_backgroundImage = ui::ImageView::create();
    m_backgroundImage->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_backgroundImage->setAlpha(1);

    m_previewPlayerView = CRVNVideoPlayerView::create();
    m_previewPlayerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_previewPlayerView->setBackgroundColor(gfx::Color::black());
    m_previewPlayerView->setDelegate(std::static_pointer_cast<CRVNHomeHeroView>(shared_from_this()));

    m_opaquenessView = ui::View::create();
    m_opaquenessView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_opaquenessView->setBackgroundColor(gfx::Color::black());
    m_opaquenessView->setAlpha(kOpaquenessAlpha);

    m_fadeMaskView = ui::View::create();
    m_fadeMaskView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_fadeMaskView->setBackgroundColor(gfx::Color::black());
    m_fadeMaskView->setAlpha(0);

    // Bottom to top: the clip under the picture, so the picture hides it until it fades out.
    addSubview(m_previewPlayerView);
    addSubview(m_backgroundImage);
    // This layer dims the picture and the clip but not the overlay above it; the fade mask, added
    // last, darkens the overlay as well.
    addSubview(m_opaquenessView);
    addSubview(m_infoView);
    addSubview(m_fadeMaskView);

    std::weak_ptr<ui::View> weakPage = shared_from_this();
    // Registered for this page's own player view, so a clip loaded on another page doesn't start
    // this one.
    m_videoLoadedObservation = fnd::NotificationCenter::defaultCenter().addObserverForName(CRVNVideoPlayerView::kVideoLoadedNotification,
        m_previewPlayerView.get(), [weakPage](const fnd::Notification&) {
            if (auto self = std::static_pointer_cast<CRVNHomeHeroView>(weakPage.lock()))
                self->playVideoIfNeeded();
        });
    createAnimations();
}

void CRVNHomeHeroView::createAnimations()
{
    m_backgroundFadeAnimation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::viewAlpha());
    m_backgroundFadeAnimation->setTimingFunction(ui::AnimationTimingFunction::easeOut());
    m_backgroundFadeAnimation->setDuration(kBackgroundFadeDuration);
}

void CRVNHomeHeroView::setupConstraints()
{
    setupHeroConstraints(m_backgroundImage);
    setupHeroConstraints(m_previewPlayerView);
    const ui::LayoutConstraint::ViewMap views {
        { "opaquenessView", m_opaquenessView },
        { "infoView", m_infoView },
        { "fadeMaskView", m_fadeMaskView },
    };
    for (const char* format : { "V:|[opaquenessView]|", "H:|[opaquenessView]|", "V:|[infoView]|", "H:|[infoView]|", "V:|[fadeMaskView]|",
             "H:|[fadeMaskView]|" })
        addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
}

void CRVNHomeHeroView::setupHeroConstraints(const std::shared_ptr<ui::View>& view)
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto self = shared_from_this();
    addConstraint(LayoutConstraint::constraintWithItem(view, LayoutAttribute::CenterX, LayoutRelation::Equal, self, LayoutAttribute::CenterX, 1, 0));
    addConstraint(LayoutConstraint::constraintWithItem(view, LayoutAttribute::CenterY, LayoutRelation::Equal, self, LayoutAttribute::CenterY, 1, 0));
    // The picture and the clip keep a fixed shape. On an iPad the page's width sets the size and
    // the height follows; elsewhere the height sets it and the width follows. Being centred, a
    // layer larger than the page overhangs equally on opposite sides, and setClipsToBounds cuts
    // that off.
    if (isIPadDevice()) {
        addConstraint(LayoutConstraint::constraintWithItem(view, LayoutAttribute::Width, LayoutRelation::Equal, self, LayoutAttribute::Width, 1, 0));
        addConstraint(LayoutConstraint::constraintWithItem(view, LayoutAttribute::Height, LayoutRelation::Equal, self, LayoutAttribute::Width,
            kHeightPerWidth, 0));
    } else {
        addConstraint(LayoutConstraint::constraintWithItem(view, LayoutAttribute::Height, LayoutRelation::Equal, self, LayoutAttribute::Height, 1, 0));
        addConstraint(LayoutConstraint::constraintWithItem(view, LayoutAttribute::Width, LayoutRelation::Equal, view, LayoutAttribute::Height,
            kWidthPerHeight, 0));
    }
}

// An unchanged value asks for no layout; a new one shows at the next layoutSubviews, not at once.
// The two setters below work the same way.
void CRVNHomeHeroView::setInfoViewParallaxOffsetPercentage(float value)
{
    if (value == m_infoViewParallaxOffsetPercentage)
        return;
    m_infoViewParallaxOffsetPercentage = value;
    setNeedsLayout();
}

void CRVNHomeHeroView::setInfoViewAlphaPercentage(float value)
{
    if (value == m_infoViewAlphaPercentage)
        return;
    m_infoViewAlphaPercentage = value;
    setNeedsLayout();
}

void CRVNHomeHeroView::setFadeMaskViewAlphaPercentage(float value)
{
    if (value == m_fadeMaskViewAlphaPercentage)
        return;
    m_fadeMaskViewAlphaPercentage = value;
    setNeedsLayout();
}

void CRVNHomeHeroView::layoutSubviews()
{
    // The constraints place the overlay at the page's bounds. A page resized by its container since
    // the tree was last solved is solved again first, so the overlay fits the new size.
    const gfx::Size size = bounds().size;
    if (size != m_laidOutSize) {
        // Stored before solving, so that if solving leads back into this method, the sizes match
        // and it doesn't solve again.
        m_laidOutSize = size;
        ui::LayoutEngine::updateLayout(*this);
    }
    // The rise rides on a translation: every pass of the layout engine sets the overlay's centre
    // back to the constraints' answer, and a transform survives that. The frame reads as moved.
    m_infoView->setTransform(gfx::AffineTransform::makeTranslation(0, m_infoViewParallaxOffsetPercentage * -kInfoViewParallaxShare * size.height));
    m_infoView->setAlpha(m_infoViewAlphaPercentage);
    // The factor is the mask's alpha at a percentage of 1; a percentage of 0.5 gives half of it.
    m_fadeMaskView->setAlpha(kFadeMaskAlphaFactor * m_fadeMaskViewAlphaPercentage);
}

void CRVNHomeHeroView::updateHeroInfoWithFeedItem(const std::shared_ptr<QMFeedItem>& item)
{
    m_model = item;
    std::optional<fnd::URL> pictureURL;
    // The picture is picked for the image view's present frame, so the choice depends on the
    // layout when the item arrives.
    if (item && item->featureImage())
        pictureURL = item->featureImage()->assetURLForContainerSize(m_backgroundImage->frame().size);
    if (pictureURL) {
        crvn_image_view::useCachedImage(m_backgroundImage, pictureURL);
        // The former item's fade may have left the picture transparent or still be running; it is
        // removed first so that it can't undo the alpha of 1.
        ui::AnimationEngine::shared().removeAnimation(m_backgroundImage.get(), kBackgroundFadeAnimationKey);
        m_backgroundImage->setAlpha(1);
    } else {
        m_backgroundImage->setImage(nullptr);
    }

    const auto content = item ? item->content() : nullptr;
    m_infoView->setTitle(content ? content->name() : "");
    m_infoView->setViolator(item ? item->displayLabel() : "");
    const bool locked = isLockedOnHero(content);
    m_infoView->setLockViewHidden(!locked);
    m_infoView->setLocked(locked);

    // Cleared so that a play asked for while the former clip was loading isn't carried over to
    // this item.
    m_shouldPlayOnceLoaded = false;
    m_previewPlayerView->stop();
    m_videoURL = item ? item->featureVideo() : std::nullopt;
    m_infoView->updateViewData();
}

void CRVNHomeHeroView::updateLockViewForUserAuthenticated(bool authenticated)
{
    m_infoView->updateLockViewForUserAuthenticated(authenticated);
}

// Tells whether the player's asset is the downloaded file of the current clip, by comparing URLs.
// It is false with no player item, with no file cached yet, and when the asset is a remote URL or
// an earlier item's clip.
bool CRVNHomeHeroView::playerHoldsCachedClip() const
{
    const auto& player = m_previewPlayerView->player();
    const auto item = player ? player->currentItem() : nullptr;
    if (!item || !item->asset())
        return false;
    const auto cached = CRVNDownloadManager::sharedDownloadManager().urlPath(m_videoURL);
    return cached && item->asset()->url() == CRVNVideoPlayerView::fileURLString(*cached);
}

// m_videoURL must have a value here; playVideoIfNeeded checks it before calling.
void CRVNHomeHeroView::loadClip()
{
    m_previewPlayerView->loadAssetAndCacheAsset(m_videoURL->absoluteString());
}

// Each call takes one step from the player's current status. From idle it only loads; the
// notification for the loaded video calls it again, to go on from the status reached by then.
void CRVNHomeHeroView::playVideoIfNeeded()
{
    if (!m_videoURL)
        return;
    switch (m_previewPlayerView->status()) {
    case CRVNVideoPlayerViewStatusIdle:
    case CRVNVideoPlayerViewStatusStopped:
        loadClip();
        m_previewPlayerView->setLoop(true);
        m_previewPlayerView->setMuted(true);
        break;
    case CRVNVideoPlayerViewStatusLoading:
        // No second load: videoAssetLoaded starts the clip when it finds this flag set.
        m_shouldPlayOnceLoaded = true;
        break;
    case CRVNVideoPlayerViewStatusReady:
        // Only the cached file is played; with any other asset the clip is loaded again.
        if (playerHoldsCachedClip())
            fadeOutBackgroundAndPlayVideo();
        else
            loadClip();
        break;
    case CRVNVideoPlayerViewStatusPaused:
        // pauseVideoIfNeeded left the player view hidden, so resuming has to show it again.
        if (playerHoldsCachedClip()) {
            m_previewPlayerView->setHidden(false);
            m_previewPlayerView->play();
            fadeOutBackgroundAndPlayVideo();
        } else {
            loadClip();
        }
        break;
    case CRVNVideoPlayerViewStatusPlaying:
        break;
    }
}

void CRVNHomeHeroView::videoAssetLoaded()
{
    if (m_shouldPlayOnceLoaded)
        fadeOutBackgroundAndPlayVideo();
}

void CRVNHomeHeroView::fadeOutBackgroundAndPlayVideo()
{
    // Starts from the alpha the picture has now: one at 0.4 fades from 0.4 to 0 instead of jumping
    // back to 1 first.
    m_backgroundFadeAnimation->setFromValue(m_backgroundImage->alpha());
    m_backgroundFadeAnimation->setToValue(0.0);
    ui::AnimationEngine::shared().addAnimation(m_backgroundImage, m_backgroundFadeAnimation, std::string(kBackgroundFadeAnimationKey));
    m_previewPlayerView->setHidden(false);
    m_previewPlayerView->play();
}

void CRVNHomeHeroView::pauseVideoIfNeeded()
{
    if (m_previewPlayerView->status() != CRVNVideoPlayerViewStatusPlaying)
        return;
    m_shouldPlayOnceLoaded = false;
    // A fade still under way would take the picture away again after this.
    ui::AnimationEngine::shared().removeAnimation(m_backgroundImage.get(), kBackgroundFadeAnimationKey);
    m_backgroundImage->setAlpha(1);
    m_previewPlayerView->pause();
    // Hidden but not stopped: from the paused status playVideoIfNeeded can resume the clip without
    // loading it again, if the player holds the cached file.
    m_previewPlayerView->setHidden(true);
}

void CRVNHomeHeroView::handleSingleTap()
{
    std::weak_ptr<ui::View> weakPage = shared_from_this();
    // The page is held weakly during the delay: if it goes away first, the tap is dropped.
    fnd::RunLoop::main().postAfter(fnd::fromSeconds(kSelectionDelay), [weakPage] {
        if (auto self = std::static_pointer_cast<CRVNHomeHeroView>(weakPage.lock()))
            self->selectedDelegate();
    });
}

void CRVNHomeHeroView::selectedDelegate()
{
    // The page doesn't own its container; with the container gone, the selection goes nowhere.
    if (auto container = m_container.lock())
        container->didSelectHeroView(*this);
}
