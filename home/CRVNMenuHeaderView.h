// The tablet side menu's header strip: the owner's left button (close or home), the channel's
// coloured logo in the middle, the search button on the right and the teal cast button just left of
// the search button. The header only reports its two buttons; the side menu decides what they do.
//
// Accessibility identifiers: "menuHeaderLeft", "menuHeaderSearch", "menuHeaderCast".
//
// Main thread only.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/sdk/CastButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

// Every operation is optional: the header reports only what the delegate answers.
class CRVNMenuHeaderViewDelegate {
public:
    enum class Operation {
        menuHeaderViewLeftButtonWasPressed,
        menuHeaderViewRightButtonWasPressed,
    };

    virtual ~CRVNMenuHeaderViewDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void menuHeaderViewLeftButtonWasPressed() {}
    virtual void menuHeaderViewRightButtonWasPressed() {}
};

class CRVNMenuHeaderView : public ui::View {
public:
    static constexpr double kButtonInset = 15;
    static constexpr double kLogoTop = 15;
    static constexpr double kCastButtonSide = 50;
    // The cast button's right edge lies this far right of the search button's left edge.
    static constexpr double kCastButtonOverlap = 10;

    // initWithLeftButtonImage:andRightButtonImage:; either image may be none (the button stays empty).
    static std::shared_ptr<CRVNMenuHeaderView> create(std::shared_ptr<gfx::Image> leftButtonImage,
        std::shared_ptr<gfx::Image> rightButtonImage);

    std::string className() const override { return "CRVNMenuHeaderView"; }

    std::shared_ptr<CRVNMenuHeaderViewDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNMenuHeaderViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The buttons' touch-up actions.
    void leftButtonTouchUp();
    void rightButtonTouchUp();

    const std::shared_ptr<ui::Button>& leftButton() const { return m_leftButton; }
    const std::shared_ptr<ui::Button>& rightButton() const { return m_rightButton; }
    const std::shared_ptr<ui::ImageView>& corvaneLogo() const { return m_corvaneLogo; }
    const std::shared_ptr<sdk::CastButton>& castButton() const { return m_castButton; }

private:
    void loadContent(std::shared_ptr<gfx::Image> leftButtonImage, std::shared_ptr<gfx::Image> rightButtonImage);
    void setupConstraints();

    std::weak_ptr<CRVNMenuHeaderViewDelegate> m_delegate;
    std::shared_ptr<ui::Button> m_leftButton;
    std::shared_ptr<ui::Button> m_rightButton;
    std::shared_ptr<ui::ImageView> m_corvaneLogo;
    std::shared_ptr<sdk::CastButton> m_castButton;
};
