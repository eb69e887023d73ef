/*
 * Requests one display ad for a site section and reveals itself when the ad arrives. Loading hides
 * the view and starts listening; the request waits until the shared wrapper has a non-empty show
 * value to put into the section id. The completion handler then adds the slot's view, plays it and
 * tells the delegate. After an error or without a slot the view stays hidden and the delegate
 * hears nothing.
 */
#include "playback/CRVNFreeWheelAdView.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNRequestPath.h"
#include "playback/CRVNFreeWheelAdManager.h"

std::shared_ptr<CRVNFreeWheelAdView> CRVNFreeWheelAdView::create(std::string sectionId, unsigned width, unsigned height)
{
    auto view = std::make_shared<CRVNFreeWheelAdView>(width, height);
    view->loadAdViewWithSectionId(std::move(sectionId), width, height);
    return view;
}

CRVNFreeWheelAdView::CRVNFreeWheelAdView(unsigned width, unsigned height)
    : ui::View(gfx::Rect { 0, 0, static_cast<double>(width), static_cast<double>(height) })
    , m_width(width)
    , m_height(height)
{
}

void CRVNFreeWheelAdView::loadAdViewWithSectionId(std::string sectionId, unsigned width, unsigned height)
{
    m_sectionId = std::move(sectionId);
    m_width = width;
    m_height = height;
    setHidden(true);

    // Listening starts before anything is submitted, so a completion cannot arrive unheard.
    auto& center = fnd::NotificationCenter::defaultCenter();
    // No context yet: every completion is heard and only this view's own is acted on.
    m_requestCompleted = center.addObserverForName(sdk::kAdRequestCompleteNotification, [this](const fnd::Notification& notification) {
        onAdRequestCompleted(notification);
    });
    auto& wrapper = CRVNFreeWheelAdManager::sharedManager();
    m_showAvailable = center.addObserverForName(kFreeWheelCShowAvailable, &wrapper, [this](const fnd::Notification&) { onCShowAvailable(); });
    // A show value set before this view began listening is not announced again, so it is checked
    // for directly.
    onCShowAvailable();
}

void CRVNFreeWheelAdView::onCShowAvailable()
{
    if (m_adContext)
        return;
    auto& wrapper = CRVNFreeWheelAdManager::sharedManager();
    const auto& show = wrapper.freeWheelCShow();
    // An announced empty value would leave the section without its show: wait for a real one.
    if (!show || show->empty())
        return;
    m_showAvailable.reset();

    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    // The tag is replaced before the context is made, because the wrapper also records this text
    // as its current section. The given-up value "-1" is not empty, so it is filled in like any
    // other.
    m_sectionId = CRVNRequestPath::replacingTag(m_sectionId, configuration.freeWheelSectionIdShowNameTag(), *show);
    m_adContext = wrapper.generateAdContextWithSectionId(m_sectionId);
    // The slot has to be in the context before the request goes out; the completion handler looks
    // it up by the same id.
    m_adContext->addSiteSectionNonTemporalSlot(kNonTemporalSlotId, std::nullopt, m_width, m_height, std::nullopt, false, 0, std::nullopt,
        std::nullopt, {});
    m_adContext->submitRequest(kRequestTimeoutSeconds);
}

void CRVNFreeWheelAdView::onAdRequestCompleted(const fnd::Notification& notification)
{
    if (!m_adContext || notification.object != m_adContext.get())
        return;
    // Dropped before the error check, so a failed request also ends the listening and is not
    // retried.
    m_requestCompleted.reset();
    if (notification.userInfo.is_object() && notification.userInfo.contains(sdk::kAdInfoErrorKey))
        return;
    auto slot = m_adContext->slotByCustomId(kNonTemporalSlotId);
    if (!slot)
        return;
    setHidden(false);
    if (auto base = slot->slotBase()) {
        base->setFrame({ 0, 0, static_cast<double>(m_width), static_cast<double>(m_height) });
        addSubview(base);
    }
    slot->play();
    // The delegate is held weakly and is skipped if it has gone.
    if (auto delegate = m_delegate.lock())
        delegate->adLoadedForAdView(*this);
}
