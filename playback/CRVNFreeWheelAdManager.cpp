/*
 * Holds the ad client's manager and the show value that ad sections depend on, and builds ad
 * contexts from them and the configuration. Setters store first and then post synchronously, so
 * observers read the new state from the wrapper. Both kinds of context go through makeContext and
 * share m_currentSectionId, which lets a video request fall back on a section used earlier.
 */
#include "playback/CRVNFreeWheelAdManager.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNWatchService.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TextValues.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>
#include <cctype>

namespace {

// "iOS<major>x" of the system version ("11.2" gives "iOS11x").
std::string deviceOSKeyValue()
{
    const std::string version = fnd::Device::currentDevice().systemVersion();
    return "iOS" + std::to_string(fnd::intValue(version)) + "x";
}

std::string lowerCased(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The signed-in provider's id at the ad server; "" when nobody is signed in or it has none.
std::string providerAdServerId()
{
    auto provider = CRVNAuth::sharedAuth().cableProviderDistributor();
    return provider && provider->_fwid() ? *provider->_fwid() : std::string();
}

} // namespace

CRVNFreeWheelAdManager& CRVNFreeWheelAdManager::sharedManager()
{
    // The function-local static is initialized once, on the first call; as the object is never
    // destroyed, references to it stay valid even during static destruction at exit.
    static CRVNFreeWheelAdManager* manager = new CRVNFreeWheelAdManager(); // never released
    return *manager;
}

CRVNFreeWheelAdManager::CRVNFreeWheelAdManager()
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    // Posts its notification while m_adManager is still null and, on first use, while
    // sharedManager() is still initializing its static, so an observer must use neither at this
    // point.
    resetFreeWheelSection();
    m_adManager = sdk::AdManager::create();
    m_adManager->setNetworkId(configuration.freeWheelNetworkId());
    m_adManager->setServerURL(configuration.freeWheelServerURL());
}

void CRVNFreeWheelAdManager::registerAdRenderers()
{
    for (auto renderer : { sdk::kLinearAdRendererName, sdk::kInteractiveAdRendererName }) {
        sdk::AdManager::registerRenderer(renderer);
        fnd::logMessage("[AD] Registered the ad renderer " + std::string(renderer));
    }
}

void CRVNFreeWheelAdManager::setFreeWheelCShow(std::optional<std::string> show)
{
    m_freeWheelCShow = std::move(show);
    fnd::NotificationCenter::defaultCenter().postNotificationName(kFreeWheelCShowAvailable, this);
}

void CRVNFreeWheelAdManager::setFreeWheelCShowFromVideoInfo(const nlohmann::json& videoInfo)
{
    // A non-object yields end() as well, so the single comparison below covers both a wrong type
    // and a missing key. A value that is not text, such as the number 12, also counts as none, and
    // the change is still announced.
    const auto show = videoInfo.is_object() ? videoInfo.find(CRVNWatchService::kCShowFreeWheelIdKey) : videoInfo.end();
    setFreeWheelCShow(show != videoInfo.end() && show->is_string() ? std::optional<std::string>(show->get<std::string>()) : std::nullopt);
}

void CRVNFreeWheelAdManager::setFreeWheelCShowUnavailable(bool unavailable)
{
    m_freeWheelCShowUnavailable = unavailable;
    fnd::NotificationCenter::defaultCenter().postNotificationName(kFreeWheelCShowUnavailable, this);
}

void CRVNFreeWheelAdManager::resetFreeWheelSection()
{
    // Cleared directly rather than through setFreeWheelCShow, so observers waiting for a show
    // value are not woken by a reset.
    m_freeWheelCShow.reset();
    setFreeWheelCShowUnavailable(false);
}

void CRVNFreeWheelAdManager::setCurrentViewController(std::weak_ptr<ui::ViewController> controller)
{
    // Passed on as a weak pointer, so the wrapper does not keep the screen alive.
    m_adManager->setCurrentViewController(std::move(controller));
}

std::shared_ptr<sdk::AdContext> CRVNFreeWheelAdManager::makeContext(const std::optional<std::string>& sectionId) const
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    auto context = m_adManager->newContext();
    context->setProfile(configuration.playerProfile(), std::nullopt, std::nullopt, std::nullopt);
    // An absent section is sent as empty text, and the numeric fallback id is converted to text
    // for the call.
    context->setSiteSection(sectionId.value_or(""), 0, 0, configuration.freeWheelNetworkId(), std::to_string(configuration.freeWheelSectionFallbackId()));
    return context;
}

std::shared_ptr<sdk::AdContext> CRVNFreeWheelAdManager::generateAdContextWithSectionId(const std::string& sectionId)
{
    m_currentSectionId = sectionId;
    return makeContext(sectionId);
}

std::shared_ptr<sdk::AdContext> CRVNFreeWheelAdManager::generateVideoAdContextWithSectionId(const std::optional<std::string>& sectionId,
    const std::string& accessLevel)
{
    // Without a section of its own, the request goes under the section of the display context made
    // last (a show page's or the schedule's sponsor), or none before the first.
    if (sectionId)
        m_currentSectionId = sectionId;
    // A section given here is remembered too: after a call with section A, a call without one also
    // goes under A.
    auto context = makeContext(m_currentSectionId);

    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    context->addKeyValue("auth", accessLevel);
    context->addKeyValue("appID", configuration.appId());
    // An unset id is sent as an empty value, so the key is present in each video request; the
    // provider id on the next line behaves the same way.
    context->addKeyValue("_fw_nielsen_app_id", configuration.nielsenAppId().value_or(""));
    context->addKeyValue("_fw_ae", providerAdServerId());
    // Lower-cased before sending, so a model of "iPad" goes out as "ipad".
    context->addKeyValue("devicetype", lowerCased(fnd::Device::currentDevice().model()));
    context->addKeyValue("deviceOS", deviceOSKeyValue());
    context->addKeyValue("mocr_plt", configuration.freeWheelMOCRPlatform());
    context->addKeyValue("mocr_devgrp", isIPadDevice() ? configuration.freeWheelMOCRDeviceTablet() : configuration.freeWheelMOCRDevicePhone());
    context->addKeyValue("accesslevel", accessLevel);
    return context;
}
