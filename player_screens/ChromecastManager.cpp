#include "player_screens/ChromecastManager.h"

#include "config/CRVNEnvironment.h"
#include "platform/graphics/Image.h"
#include "platform/sdk/SdkCallRecorder.h"

namespace {

// A session that ends takes the casting with it.
class SessionListener final : public sdk::CastSessionListener {
public:
    explicit SessionListener(ChromecastManager& manager)
        : m_manager(manager)
    {
    }
    void castSessionDidEnd() override { m_manager.setCasting(false); }

private:
    ChromecastManager& m_manager;
};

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
    context.addSessionListener(m_listener);
    context.applyControlStyle({ { "iconColor", "#FFFFFF" }, { "backgroundColor", "#000000" } });
}

bool ChromecastManager::appIsCasting() const
{
    return m_casting && sdk::CastContext::shared().hasCurrentSession();
}

void ChromecastManager::moveCastedVideoToPosition(double seconds)
{
    sdk::SdkCallRecorder::shared().record(sdk::CastContext::kService, "moveCastedVideoToPosition", { { "position", seconds } });
}
