/*
 * Shows the cast connection as a tinted icon or, while connecting, as an animation. Session
 * callbacks reach ButtonSessionListener, which sets the button's state, and showState then redraws
 * from the stored icons, state and current tint. Buttons that should follow sessions must come
 * from create(), because the constructor alone registers no listener.
 */
#include "platform/sdk/CastButton.h"

#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/ImageView.h"

#include <cairo.h>

namespace sdk {

namespace {

// The icon's shape in one colour: every pixel the colour at the icon's alpha. Keeps the name.
std::shared_ptr<gfx::Image> tintedIcon(const std::shared_ptr<gfx::Image>& icon, gfx::Color color)
{
    // A state without an icon stays without one: null in gives null out.
    if (!icon)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon->pixelWidth(), icon->pixelHeight());
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // Only the icon's alpha matters here, its own colours are lost: under an opaque red tint, a
    // half-transparent black pixel becomes half-transparent red.
    cairo_mask_surface(cr, icon->cairoSurface(), 0, 0);
    cairo_destroy(cr);
    return gfx::Image::imageWithSurface(surface, icon->scale(), icon->name());
}

// Holds the button weakly: the service holds its listeners weakly too, and the button owns this.
class ButtonSessionListener final : public CastSessionManagerListener {
public:
    explicit ButtonSessionListener(std::weak_ptr<CastButton> button)
        : m_button(std::move(button))
    {
    }
    void willStartSession(CastSession&) override { show(CastState::Connecting); }
    void didStartSession(CastSession&) override { show(CastState::Connected); }
    void didResumeSession(CastSession&) override { show(CastState::Connected); }
    void didEndSession(CastSession&, const std::string&) override { show(CastState::NotConnected); }
    void didFailToStartSession(CastSession&, const std::string&) override { show(CastState::NotConnected); }

private:
    void show(CastState state)
    {
        // Once the button is gone the lock fails and the callback does nothing.
        if (auto button = m_button.lock())
            button->setCastState(state);
    }

    std::weak_ptr<CastButton> m_button;
};

} // namespace

std::shared_ptr<CastButton> CastButton::create()
{
    auto button = std::make_shared<CastButton>();
    auto& context = CastContext::shared();
    // The listener needs a weak pointer to the button, which does not exist until make_shared has
    // returned, so this cannot move into the constructor. The button's m_listener keeps the
    // listener alive, as the session manager holds it weakly.
    button->m_listener = std::make_shared<ButtonSessionListener>(button);
    context.sessionManager().addListener(button->m_listener);
    // A session that began earlier sends no callback to a new listener, so the starting state is
    // asked for here.
    button->setCastState(context.hasCurrentSession() ? CastState::Connected : CastState::NotConnected);
    button->addTarget(
        [](ui::Control&) {
            SdkCallRecorder::shared().record(CastContext::kService, "castButtonTapped", nlohmann::json::object());
        },
        ui::ControlEventTouchUpInside);
    return button;
}

CastButton::CastButton()
    : ui::Button(ui::ButtonType::Custom)
{
    setAccessibilityLabel("Cast");
}

CastButton::~CastButton() = default;

void CastButton::setInactiveIcon(std::shared_ptr<gfx::Image> inactive, std::shared_ptr<gfx::Image> active,
    std::vector<std::shared_ptr<gfx::Image>> animationIcons)
{
    m_inactiveIcon = std::move(inactive);
    m_activeIcon = std::move(active);
    m_animationIcons = std::move(animationIcons);
    showState();
}

void CastButton::setCastState(CastState state)
{
    m_castState = state;
    showState();
}

void CastButton::didMoveToWindow()
{
    ui::Button::didMoveToWindow();
    // The tint is read again on entering a window; on leaving one nothing is redrawn.
    if (window())
        showState();
}

void CastButton::showState()
{
    const auto imageView = this->imageView();
    // Frames left from an earlier connecting state are stopped and removed first, so they cannot
    // go on playing over the still icon of the new state.
    imageView->stopAnimating();
    imageView->setAnimationImages({});
    const auto tint = tintColor();
    switch (m_castState) {
    case CastState::Connected:
        setImage(tintedIcon(m_activeIcon, tint), ui::ControlStateNormal);
        break;
    case CastState::Connecting:
        // The first frame stands for the button's size; the image view plays them all.
        setImage(tintedIcon(m_animationIcons.empty() ? m_inactiveIcon : m_animationIcons.front(), tint), ui::ControlStateNormal);
        // Without frames the inactive icon stands still while connecting. Frames are tinted afresh
        // on each showing, so m_animationIcons keeps them as given.
        if (!m_animationIcons.empty()) {
            std::vector<std::shared_ptr<gfx::Image>> frames;
            for (const auto& frame : m_animationIcons)
                frames.push_back(tintedIcon(frame, tint));
            imageView->setAnimationImages(std::move(frames));
            imageView->setAnimationDuration(kConnectingAnimationDuration);
            imageView->startAnimating();
        }
        break;
    // Having no devices looks the same as not being connected.
    case CastState::NoDevicesAvailable:
    case CastState::NotConnected:
        setImage(tintedIcon(m_inactiveIcon, tint), ui::ControlStateNormal);
        break;
    }
}

} // namespace sdk
