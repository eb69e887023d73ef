/*
 * Shows a bar naming the device being cast to and tells its delegate whether the bar should
 * appear. A small listener forwards session starts, resumes and ends to the controls, which reread
 * the current session, refresh the label and then notify the delegate. The label exists only once
 * loadView has run; earlier changes reach the delegate alone.
 */
#include "platform/sdk/CastMiniMediaControlsViewController.h"

#include "platform/sdk/CastContext.h"
#include "platform/sdk/CastUIStyle.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace sdk {

namespace {

// Holds the controls weakly: the service holds its listeners weakly too, and the controls own this.
class MiniControlsSessionListener final : public CastSessionManagerListener {
public:
    explicit MiniControlsSessionListener(std::weak_ptr<CastMiniMediaControlsViewController> controls)
        : m_controls(std::move(controls))
    {
    }
    void didStartSession(CastSession&) override { changed(); }
    void didResumeSession(CastSession&) override { changed(); }
    void didEndSession(CastSession&, const std::string&) override { changed(); }

private:
    void changed()
    {
        // The locked pointer keeps the controls alive through the call, even if the delegate drops
        // its last other reference.
        if (auto controls = m_controls.lock())
            controls->sessionsDidChange();
    }

    std::weak_ptr<CastMiniMediaControlsViewController> m_controls;
};

} // namespace

std::shared_ptr<CastMiniMediaControlsViewController> CastContext::createMiniMediaControlsViewController()
{
    return CastMiniMediaControlsViewController::create();
}

std::shared_ptr<CastMiniMediaControlsViewController> CastMiniMediaControlsViewController::create()
{
    auto controls = std::make_shared<CastMiniMediaControlsViewController>();
    // The listener needs a weak pointer to the controls, so a shared owner must exist first.
    // m_listener keeps it alive, as the session manager holds it only weakly.
    controls->m_listener = std::make_shared<MiniControlsSessionListener>(controls);
    CastContext::shared().sessionManager().addListener(controls->m_listener);
    return controls;
}

CastMiniMediaControlsViewController::~CastMiniMediaControlsViewController()
{
    // Null when the controls were made without create().
    if (m_listener)
        CastContext::shared().sessionManager().removeListener(m_listener.get());
}

std::string CastMiniMediaControlsViewController::className() const { return std::string(kCastMiniMediaControlsClassName); }

bool CastMiniMediaControlsViewController::active() const { return CastContext::shared().hasCurrentSession(); }

void CastMiniMediaControlsViewController::loadView()
{
    auto view = std::make_shared<ui::View>(gfx::Rect { 0, 0, 320, kMinHeight });
    view->setBackgroundColor(gfx::Color::white(0.1));
    view->setAccessibilityIdentifier(std::string(kAccessibilityIdentifier));
    // The embedding screen places the bar with constraints.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // 16 + 288 leaves 16 of the 320 width on the right; the flexible width keeps both margins as
    // the bar stretches.
    m_deviceLabel = std::make_shared<ui::Label>(gfx::Rect { 16, 0, 288, kMinHeight });
    m_deviceLabel->setTextColor(gfx::Color::white(1));
    m_deviceLabel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    view->addSubview(m_deviceLabel);
    setView(view);
    // Picks up a session that began before there was a label.
    showDevice();
}

void CastMiniMediaControlsViewController::showDevice()
{
    if (!m_deviceLabel)
        return;
    auto session = CastContext::shared().sessionManager().currentSession();
    m_deviceLabel->setText(session ? "Casting to " + session->deviceFriendlyName() : std::string());
}

void CastMiniMediaControlsViewController::sessionsDidChange()
{
    showDevice();
    // Runs on each change, even when active() gives the same answer as before.
    if (auto delegate = m_delegate.lock())
        delegate->miniMediaControlsViewControllerShouldAppear(*this, active());
}

} // namespace sdk
