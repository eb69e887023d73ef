#include "home/CRVNModalController.h"

#include "platform/ui/ViewAnimation.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNHelperFunctions.h"
#include "util/CRVNTextCase.h"

#include <algorithm>

namespace {

constexpr double kCloseButtonSize = 44;
constexpr double kTitleFontSize = 20;

} // namespace

std::shared_ptr<CRVNModalController> CRVNModalController::create(const std::shared_ptr<ui::View>& superView)
{
    auto controller = std::make_shared<CRVNModalController>(superView);
    controller->buildViews();
    return controller;
}

CRVNModalController::CRVNModalController(std::weak_ptr<ui::View> superView) : m_superView(std::move(superView)) {}

void CRVNModalController::buildViews()
{
    m_backgroundView = ui::View::create();
    m_backgroundView->setBackgroundColor(gfx::Color::black());
    m_backgroundView->setAccessibilityIdentifier("modalBackground");

    m_scrollView = ui::ScrollView::create();
    m_scrollView->setBackgroundColor(gfx::Color::clear());
    m_scrollView->setAccessibilityIdentifier("modalScrollView");
    m_outsideView = ui::View::create();
    m_scrollView->addSubview(m_outsideView);
    std::weak_ptr<CRVNModalController> weak = weak_from_this();
    m_outsideTap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->outsideTapped(recognizer);
    });
    m_outsideView->addGestureRecognizer(m_outsideTap);

    m_headerView = ui::View::create();
    m_headerView->setAccessibilityIdentifier("modalHeader");
    m_titleLabel = ui::Label::create();
    m_titleLabel->setTextColor(gfx::Color::whiteColor());
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBold, kTitleFontSize, kTitleFontSize))
        m_titleLabel->setFont(*font);
    m_headerView->addSubview(m_titleLabel);
    m_closeButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_closeButton->setTitle("\u2715", ui::ControlStateNormal);
    m_closeButton->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    m_closeButton->setAccessibilityIdentifier("modalCloseButton");
    m_closeButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->dismissModalWithAnimation(false);
    }, ui::ControlEventTouchUpInside);
    m_headerView->addSubview(m_closeButton);
}

void CRVNModalController::presentModalWithScreenPosition(gfx::Point screenPosition, std::shared_ptr<CRVNModalView> modalView,
    const std::string& title, std::weak_ptr<void> presentingObject, bool animated)
{
    auto superView = m_superView.lock();
    if (!superView || !modalView)
        return;
    if (m_modalView)
        removeViews();
    m_modalView = std::move(modalView);
    m_presentingObject = std::move(presentingObject);
    m_screenPosition = screenPosition;
    m_titleLabel->setText(upperCasedString(title));

    m_modalView->removeFromSuperview();
    m_scrollView->addSubview(m_modalView);
    superView->addSubview(m_backgroundView);
    superView->addSubview(m_scrollView);
    superView->addSubview(m_headerView);
    layout();

    if (!animated) {
        m_backgroundView->setAlpha(kBackgroundAlpha);
        m_scrollView->setAlpha(1);
        m_headerView->setAlpha(1);
        return;
    }
    m_backgroundView->setAlpha(0);
    m_scrollView->setAlpha(0);
    m_headerView->setAlpha(0);
    ui::ViewAnimation::animateWithDuration(kAnimationDuration, [this] {
        m_backgroundView->setAlpha(kBackgroundAlpha);
        m_scrollView->setAlpha(1);
        m_headerView->setAlpha(1);
    });
}

void CRVNModalController::layout()
{
    auto superView = m_superView.lock();
    if (!superView || !m_modalView)
        return;
    const auto area = superView->bounds();
    const gfx::Rect whole { 0, 0, area.width(), area.height() };
    m_backgroundView->setFrame(whole);
    m_scrollView->setFrame(whole);
    m_headerView->setFrame({ 0, 0, area.width(), kHeaderHeight });
    m_closeButton->setFrame({ area.width() - kCloseButtonSize - 11, (kHeaderHeight - kCloseButtonSize) / 2, kCloseButtonSize, kCloseButtonSize });
    m_titleLabel->setFrame({ kCloseButtonSize + 11, 0, std::max(0.0, area.width() - 2 * (kCloseButtonSize + 11)), kHeaderHeight });

    const double width = std::max(0.0, area.width() - kPanelWidthMargin);
    const double height = m_modalView->heightForWidth(width);
    const double centredY = (area.height() - height) / 2;
    const double y = centredY >= kHeaderHeight ? centredY : kHeaderHeight;
    m_modalView->setFrame({ (area.width() - width) / 2 + m_screenPosition.x, y + m_screenPosition.y, width, height });
    m_modalView->layoutIfNeeded();
    const double contentHeight = std::max(area.height(), y + height + (centredY >= kHeaderHeight ? 0 : kPanelWidthMargin / 2));
    m_scrollView->setContentSize({ area.width(), contentHeight });
    m_outsideView->setFrame({ 0, 0, area.width(), contentHeight });
}

void CRVNModalController::outsideTapped(ui::GestureRecognizer& recognizer)
{
    // On tablets a tap beside the panel does nothing.
    if (recognizer.state() != ui::GestureRecognizerState::Ended || isIPadDevice() || !m_modalView)
        return;
    dismissModalWithAnimation(false);
}

void CRVNModalController::removeViews()
{
    m_backgroundView->removeFromSuperview();
    m_scrollView->removeFromSuperview();
    m_headerView->removeFromSuperview();
    if (m_modalView)
        m_modalView->removeFromSuperview();
}

void CRVNModalController::dismissModalWithAnimation(bool animated)
{
    if (!m_modalView)
        return;
    auto finish = [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->m_modalView)
            return;
        self->removeViews();
        auto panel = std::exchange(self->m_modalView, {});
        auto presentingObject = std::exchange(self->m_presentingObject, {}).lock();
        panel->dismissalCompletedForPresentingObject(presentingObject);
    };
    if (!animated) {
        finish();
        return;
    }
    ui::ViewAnimation::animateWithDuration(kAnimationDuration, [this] {
        m_backgroundView->setAlpha(0);
        m_scrollView->setAlpha(0);
        m_headerView->setAlpha(0);
    }, [finish](bool) { finish(); });
}
