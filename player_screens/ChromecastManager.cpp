#include "player_screens/ChromecastManager.h"

#include "config/CRVNEnvironment.h"
#include "platform/graphics/Image.h"

namespace {

// The casting flag follows the sessions.
class SessionListener final : public sdk::CastSessionManagerListener {
public:
    explicit SessionListener(ChromecastManager& manager)
        : m_manager(manager)
    {
    }
    void didStartSession(sdk::CastSession&) override { m_manager.setCasting(true); }
    void didResumeSession(sdk::CastSession&) override { m_manager.setCasting(true); }
    void didEndSession(sdk::CastSession&, const std::string&) override { m_manager.setCasting(false); }
    void didFailToStartSession(sdk::CastSession&, const std::string&) override { m_manager.setCasting(false); }

private:
    ChromecastManager& m_manager;
};

std::shared_ptr<sdk::CastSession> currentSession()
{
    return sdk::CastContext::shared().sessionManager().currentSession();
}

std::shared_ptr<sdk::CastRemoteMediaClient> currentMediaClient()
{
    const auto session = currentSession();
    return session ? session->remoteMediaClient() : nullptr;
}

} // namespace

ChromecastManager& ChromecastManager::sharedManager()
{
    static ChromecastManager* manager = new ChromecastManager; // lives for the process
    return *manager;
}

std::shared_ptr<sdk::CastButton> ChromecastManager::customCastButton()
{
    auto button = sdk::CastButton::create();
    button->setInactiveIcon(gfx::Image::imageNamed("cast_icon_disconnected"), gfx::Image::imageNamed("cast_icon_connected"),
        { gfx::Image::imageNamed("cast_icon_connecting1"), gfx::Image::imageNamed("cast_icon_connecting2"),
            gfx::Image::imageNamed("cast_icon_connecting3") });
    return button;
}

void ChromecastManager::setupChromecastManager()
{
    if (m_listener)
        return;
    auto& context = sdk::CastContext::shared();
    context.setSharedInstanceWithReceiverApplicationID(CRVNEnvironment::sharedEnvironment().chromecastInfo().appReceiverId());
    m_listener = std::make_shared<SessionListener>(*this);
    context.sessionManager().addListener(m_listener);
    context.applyControlStyle({ { "iconColor", "#FFFFFF" }, { "backgroundColor", "#000000" } });
}

bool ChromecastManager::appIsCasting() const
{
    return m_casting && currentSession() != nullptr;
}

bool ChromecastManager::appIsCastingVideo() const
{
    return appIsCasting() && currentMediaClient() != nullptr;
}

double ChromecastManager::getCurrentPositionInCast() const
{
    const auto client = currentMediaClient();
    return client ? client->approximateStreamPosition() : 0;
}

void ChromecastManager::playVideoWhileCasting()
{
    if (const auto client = currentMediaClient())
        client->play();
}

void ChromecastManager::pauseVideoWhileCasting()
{
    if (const auto client = currentMediaClient())
        client->pause();
}

void ChromecastManager::moveCastedVideoToPosition(double seconds)
{
    if (const auto client = currentMediaClient())
        client->seekToTimeInterval(seconds);
}

void ChromecastManager::activateCastCaptions() { setCaptions(true); }

void ChromecastManager::deactivateCastCaptions() { setCaptions(false); }

void ChromecastManager::setCaptions(bool enabled)
{
    const auto client = currentMediaClient();
    if (!client)
        return;
    const auto* status = client->mediaStatus();
    if (status && status->mediaInformation && !status->mediaInformation->textTracks.empty()) {
        std::vector<int64_t> trackIDs;
        if (enabled) {
            for (const auto& track : status->mediaInformation->textTracks)
                trackIDs.push_back(track.identifier);
        }
        client->setActiveTrackIDs(std::move(trackIDs));
        return;
    }
    if (m_captionsChannel && m_captionsChannel->isConnected())
        m_captionsChannel->sendTextMessage(nlohmann::json { { "enableCaptions", enabled } }.dump());
}

void ChromecastManager::setCurrentCaptionsChannel(std::shared_ptr<sdk::CastGenericChannel> channel)
{
    if (m_captionsChannel) {
        if (const auto session = currentSession())
            session->removeChannel(m_captionsChannel);
    }
    m_captionsChannel = std::move(channel);
}
