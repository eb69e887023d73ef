// The casting service's mini media controls: a bar the application embeds at the bottom of a screen
// while a receiver plays. It is `active` while a cast session is current, wants `minHeight` points,
// and tells its delegate when it should appear or go as sessions start and end. In this build the
// bar shows the receiver's name; its transport buttons are the service's own and not drawn.
// Made by CastContext::createMiniMediaControlsViewController(). Main thread only.
#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

namespace sdk {

class CastMiniMediaControlsViewController;
class CastSessionManagerListener;

class CastMiniMediaControlsViewControllerDelegate {
public:
    virtual ~CastMiniMediaControlsViewControllerDelegate() = default;
    virtual void miniMediaControlsViewControllerShouldAppear(CastMiniMediaControlsViewController& controller, bool shouldAppear) = 0;
};

class CastMiniMediaControlsViewController : public ui::ViewController {
public:
    static constexpr double kMinHeight = 64;
    static constexpr std::string_view kAccessibilityIdentifier = "cast-mini-controls";

    static std::shared_ptr<CastMiniMediaControlsViewController> create();
    ~CastMiniMediaControlsViewController() override;

    std::string className() const override;

    bool active() const;
    double minHeight() const { return kMinHeight; }

    std::shared_ptr<CastMiniMediaControlsViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CastMiniMediaControlsViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadView() override;
    const std::shared_ptr<ui::Label>& deviceLabel() const { return m_deviceLabel; }

    // A session started or ended (the service's listener).
    void sessionsDidChange();

private:
    void showDevice();

    std::weak_ptr<CastMiniMediaControlsViewControllerDelegate> m_delegate;
    std::shared_ptr<CastSessionManagerListener> m_listener;
    std::shared_ptr<ui::Label> m_deviceLabel;
};

} // namespace sdk
