// The bar at the top of the browse lists: a black mask at 0.9 over its whole area, the "close" button
// at its top left (as tall as the bar) and the list's title, upper-cased, in white "AvenirLTPro-Black"
// 24, centred 2 points below the bar's middle over 0.7 of its width. The close button's tap goes to
// the delegate (held weakly). Main thread only.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>

class CRVNShowListHeaderDelegate {
public:
    virtual ~CRVNShowListHeaderDelegate() = default;
    enum class Operation { closeButtonPressed };
    virtual bool answers(Operation) const { return false; }
    virtual void closeButtonPressed() {}
};

class CRVNShowListHeader : public ui::View {
public:
    static constexpr std::string_view kCloseButtonIdentifier = "show-list-close";
    static constexpr const char* kCloseImageName = "close";
    static constexpr double kTitleFontSize = 24;
    static constexpr double kTitleCenterOffset = 2;
    static constexpr double kTitleWidthRatio = 0.7;
    static constexpr double kMaskAlpha = 0.9;

    // initWithTitle: the bar showing the title upper-cased.
    static std::shared_ptr<CRVNShowListHeader> create(const std::string& title);

    std::string className() const override { return "CRVNShowListHeader"; }

    // Shows the title upper-cased.
    void setTitle(const std::string& title);

    std::shared_ptr<CRVNShowListHeaderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowListHeaderDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::View>& mask() const { return m_mask; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<ui::Label>& headerLabel() const { return m_headerLabel; }

private:
    void loadContentWithTitle(const std::string& title);
    void setupConstraints();
    void closeButtonWasTapped();

    std::shared_ptr<ui::View> m_mask;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::Label> m_headerLabel;
    std::weak_ptr<CRVNShowListHeaderDelegate> m_delegate;
};
