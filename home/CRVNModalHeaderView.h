// The overlay's header strip: a black gradient fading out towards its bottom edge, the underlined
// title centred 21 pt from its top, and the close button at its left, level with the title. The
// title starts as "GALLERY"; updateTitleText with nothing keeps the title shown.
#pragma once

#include "home/CRVNGradientView.h"
#include "home/CRVNModalTitleView.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class CRVNModalHeaderViewDelegate {
public:
    virtual ~CRVNModalHeaderViewDelegate() = default;
    virtual void modalContainerCloseButtonWasPressed() {}
};

class CRVNModalHeaderView : public ui::View {
public:
    static constexpr const char* kDefaultTitle = "GALLERY";
    static constexpr const char* kUnderlineImageName = "ShowFeed-Underline";
    static constexpr const char* kCloseImageName = "ShowFeedModule-Close";
    static constexpr const char* kCloseButtonIdentifier = "modal-close";
    static constexpr double kTitleTop = 21;
    static constexpr double kCloseButtonInset = 21;

    static std::shared_ptr<CRVNModalHeaderView> create();

    std::string className() const override { return "CRVNModalHeaderView"; }

    const std::shared_ptr<CRVNGradientView>& gradientView() const { return m_gradientView; }
    const std::shared_ptr<CRVNModalTitleView>& titleView() const { return m_titleView; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }

    std::shared_ptr<CRVNModalHeaderViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNModalHeaderViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void setupConstraints();
    void updateTitleText(const std::optional<std::string>& text);

    void layoutSubviews() override;

private:
    void buildViews();

    std::shared_ptr<CRVNGradientView> m_gradientView;
    std::shared_ptr<CRVNModalTitleView> m_titleView;
    std::shared_ptr<ui::Button> m_closeButton;
    std::weak_ptr<CRVNModalHeaderViewDelegate> m_delegate;
};
