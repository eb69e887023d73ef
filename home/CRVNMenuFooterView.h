// The fixed panel at the bottom of the navigation menu, on phones and tablets: the schedule and
// settings icon buttons side by side, and under them the viewer's TV-provider area on a teal strip.
// Three states, the last call winning:
//   signed out  the full-width "Sign in to your TV provider to access all content" button with an
//               arrow after its title (the state after create());
//   checking    only a spinner, while a sign-in check runs (beganAuthentication);
//   signed in   the provider's logo with "SIGN OUT" beside it (setUserIsAuthenticated(true)).
// The footer only shows state and reports taps to its delegate; it never decides anything itself.
//
// Every state change runs on a later turn of the main queue (so the state calls may come from any
// thread); setIsUserSignedIn stops the spinner with a second hop, after the visibility change.
// Right after create() nothing is hidden yet. Queued changes hold the footer weakly.
//
// Accessibility identifiers: "menuFooterSchedule", "menuFooterSettings", "menuFooterSignIn",
// "menuFooterSignOut", "menuFooterProviderLogo".
#pragma once

#include "home/CRVNFooterButton.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "signin/CRVNProviderWatermarkView.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNDistributorsDistributorItem;

// Every operation is optional: the footer reports only what the delegate answers.
class CRVNMenuFooterViewDelegate {
public:
    enum class Operation {
        menuFooterViewScheduleButtonWasPressed,
        menuFooterViewSettingsButtonWasPressed,
        menufooterViewSignInButtonWasPressed,
        menuFooterViewSignOutButtonWasPressed,
        menuFooterViewProviderWatermarkWasPressedWithId,
    };

    virtual ~CRVNMenuFooterViewDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void menuFooterViewScheduleButtonWasPressed() {}
    virtual void menuFooterViewSettingsButtonWasPressed() {}
    // The lower-case f is the operation's name.
    virtual void menufooterViewSignInButtonWasPressed() {}
    virtual void menuFooterViewSignOutButtonWasPressed() {}
    virtual void menuFooterViewProviderWatermarkWasPressedWithId(const std::string& /*providerId*/) {}
};

class CRVNMenuFooterView : public ui::View, public CRVNProviderWatermarkViewDelegate {
public:
    static constexpr double kBackgroundAlpha = 0.95;
    static constexpr double kBottomStripHeight = 65;
    static constexpr double kButtonFontSize = 13.5;
    // The sign-in title's size is the footer's width over this.
    static constexpr double kSignInFontWidthDivisor = 27;
    // The gap between the sign-in title and its arrow.
    static constexpr double kSignInArrowGap = 5;
    static constexpr std::string_view kSignInTitle = "Sign in to your TV provider to access all content";
    static constexpr std::string_view kSignOutTitle = "SIGN OUT";
    static constexpr std::string_view kScheduleTitle = "SCHEDULE";
    static constexpr std::string_view kSettingsTitle = "SETTINGS";

    // init: builds the views and asks for the signed-out state.
    static std::shared_ptr<CRVNMenuFooterView> create();

    std::string className() const override { return "CRVNMenuFooterView"; }

    std::shared_ptr<CRVNMenuFooterViewDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNMenuFooterViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Lays the views out; sent once by the owner after the footer is in its view and has its size.
    void setupConstraints();

    // The sign-in states (see above).
    void setUserIsAuthenticated(bool authenticated) { setIsUserSignedIn(authenticated); }
    void setIsUserSignedIn(bool signedIn);
    void beganAuthentication();
    void finishedAuthentication();
    // Hands both on to the provider logo as they are.
    void setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
        const std::shared_ptr<const CRVNDistributorsDistributorItem>& item);

    // The provider logo's report: the delegate hears the same id.
    void providerWatermarkButtonTappedWithId(const std::string& providerId) override;

    // The tap actions.
    void handleSingleTapScheduleButton(ui::GestureRecognizer&);
    void handleSingleTapSettingsButton(ui::GestureRecognizer&);
    void handleSingleTapSignOutButton(ui::GestureRecognizer&);
    void handleSingleTapSignInButton();

    // The sign-in title's font follows the width; the arrow goes after the title.
    void layoutSubviews() override;

    const std::shared_ptr<ui::View>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<ui::View>& bottomBlueView() const { return m_bottomBlueView; }
    const std::shared_ptr<ui::ImageView>& horizontalStroke() const { return m_horizontalStroke; }
    const std::shared_ptr<ui::ImageView>& verticalStroke() const { return m_verticalStroke; }
    const std::shared_ptr<CRVNFooterButton>& scheduleButton() const { return m_scheduleButton; }
    const std::shared_ptr<CRVNFooterButton>& settingsButton() const { return m_settingsButton; }
    const std::shared_ptr<CRVNProviderWatermarkView>& providerWatermark() const { return m_providerWatermark; }
    const std::shared_ptr<ui::Button>& signOutButton() const { return m_signOutButton; }
    const std::shared_ptr<ui::Button>& signInButton() const { return m_signInButton; }
    const std::shared_ptr<gfx::Image>& signInButtonImage() const { return m_signInButtonImage; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }

private:
    void loadContent();
    std::weak_ptr<CRVNMenuFooterView> weakSelf();
    // Runs `change` on a later turn of the main queue, while the footer lives.
    void onMainQueue(std::function<void(CRVNMenuFooterView&)> change);
    template<typename Send>
    void report(CRVNMenuFooterViewDelegate::Operation operation, Send send);

    std::weak_ptr<CRVNMenuFooterViewDelegate> m_delegate;
    std::shared_ptr<ui::View> m_backgroundView;
    std::shared_ptr<ui::View> m_bottomBlueView;
    std::shared_ptr<ui::ImageView> m_horizontalStroke;
    std::shared_ptr<ui::ImageView> m_verticalStroke;
    std::shared_ptr<CRVNFooterButton> m_scheduleButton;
    std::shared_ptr<CRVNFooterButton> m_settingsButton;
    std::shared_ptr<CRVNProviderWatermarkView> m_providerWatermark;
    std::shared_ptr<ui::Button> m_signOutButton;
    std::shared_ptr<ui::Button> m_signInButton;
    std::shared_ptr<gfx::Image> m_signInButtonImage;
    std::shared_ptr<ui::ActivityIndicatorView> m_activityIndicator;
};
