/*
 * Shows the activity items as a column of labels on a sheet with a cancel button, over a dimmed
 * background. loadView builds the views once, and viewWillLayoutSubviews computes every frame from
 * the current bounds, so the sheet follows size changes. On a tablet the sheet is placed by its
 * source view when that is in a window; otherwise it sits at the bottom. Cancelling dismisses the
 * controller and then runs the stored completion.
 */
#include "platform/ui/ActivityViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double kSheetMargin = 16;
constexpr double kCancelButtonHeight = 57;
constexpr double kEdgeGap = 10;
} // namespace

ActivityViewController::ActivityViewController(std::vector<std::string> activityItems)
    : m_activityItems(std::move(activityItems))
{
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void ActivityViewController::loadView()
{
    auto root = View::create(Screen::mainScreen().bounds());
    root->setBackgroundColor(gfx::Color::black().withAlpha(0.4));
    m_sheet = View::create();
    m_sheet->setBackgroundColor(gfx::Color::white(0.97));
    m_sheet->layer().setCornerRadius(13);
    m_sheet->setClipsToBounds(true);
    m_sheet->setAccessibilityIdentifier("activity-sheet");
    root->addSubview(m_sheet);
    for (const auto& item : m_activityItems) {
        auto label = Label::create();
        label->setFont(gfx::Font::systemFontOfSize(15));
        label->setNumberOfLines(0);
        label->setText(item);
        m_sheet->addSubview(label);
        m_itemLabels.push_back(std::move(label));
    }
    m_cancelButton = std::make_shared<Button>(ButtonType::System);
    m_cancelButton->setTitle(std::string(kCancelTitle), ControlStateNormal);
    m_cancelButton->titleLabel()->setFont(gfx::Font::boldSystemFontOfSize(20));
    m_cancelButton->setAccessibilityIdentifier("activity-cancel");
    // The controller owns the button and the button owns this handler, so a strong capture would
    // keep all of them alive forever. shared_from_this also requires the controller to be held by
    // a shared_ptr before its view loads.
    std::weak_ptr<ActivityViewController> weakSelf = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    m_cancelButton->addTarget([weakSelf](Control&) {
        if (auto self = weakSelf.lock())
            self->cancel();
    }, ControlEventTouchUpInside);
    m_sheet->addSubview(m_cancelButton);
    setView(root);
}

void ActivityViewController::viewWillLayoutSubviews()
{
    auto root = view();
    gfx::Rect bounds = root->bounds();
    const bool tablet = Screen::mainScreen().isPad();
    // The phone sheet leaves a gap on both sides up to its maximum width: bounds 375 wide allow
    // 375 - 20 = 355 before the cap.
    double width = tablet ? kTabletSheetWidth : std::min(bounds.width() - 2 * kEdgeGap, kMaximumPhoneSheetWidth);
    double y = kSheetMargin;
    for (const auto& label : m_itemLabels) {
        gfx::Size size = label->sizeThatFits({ width - 2 * kSheetMargin, 0 });
        label->setFrame({ kSheetMargin, y, width - 2 * kSheetMargin, size.height });
        y += size.height + 8;
    }
    // The loop has already added 8 below the last label, so this tops the space up to the full
    // margin. One label 18 high gives 16 + 18 + 8 + 8 = 50 for the button's top and 107 for the
    // sheet's height.
    y += kSheetMargin - 8;
    m_cancelButton->setFrame({ 0, y, width, kCancelButtonHeight });
    double height = y + kCancelButtonHeight;

    // Default place: centred, one gap above the bottom edge. It stands when there is no usable
    // source view.
    gfx::Rect frame { (bounds.width() - width) / 2, bounds.height() - height - kEdgeGap, width, height };
    auto source = m_sourceView.lock();
    if (tablet && source && source->window()) {
        gfx::Rect anchor = source->convertRectToView(m_sourceRect, nullptr);
        frame.origin.x = anchor.center().x - width / 2;
        frame.origin.y = anchor.maxY() + kEdgeGap;
        // With bounds 1024 high, a sheet of 107 and an anchor from 940 to 980, the sheet would
        // start at 990 and end at 1097, past 1014, so it moves up to 940 - 10 - 107 = 823.
        if (frame.maxY() > bounds.height() - kEdgeGap) // no room below: above the anchor
            frame.origin.y = anchor.minY() - kEdgeGap - height;
        // std::clamp needs an upper limit no smaller than the lower one. A sheet 400 wide in
        // bounds of 410 would give an upper limit of 0; std::max raises it to 10. Keeping the
        // sheet on screen takes priority, so it may end up covering the anchor.
        frame.origin.x = std::clamp(frame.origin.x, kEdgeGap, std::max(kEdgeGap, bounds.width() - width - kEdgeGap));
        frame.origin.y = std::clamp(frame.origin.y, kEdgeGap, std::max(kEdgeGap, bounds.height() - height - kEdgeGap));
    }
    m_sheet->setFrame(frame);
}

// Gives an empty rectangle until loadView has made the sheet.
gfx::Rect ActivityViewController::sheetFrame() const { return m_sheet ? m_sheet->frame() : gfx::Rect {}; }

void ActivityViewController::cancel()
{
    // A second tap during the dismissal must not start another one.
    if (m_cancelling)
        return;
    m_cancelling = true;
    auto self = shared_from_this(); // the dismissal may drop the last other owner
    std::weak_ptr<ActivityViewController> weakSelf = std::static_pointer_cast<ActivityViewController>(self);
    dismissViewControllerAnimated(true, [weakSelf] {
        auto sheet = weakSelf.lock();
        if (!sheet)
            return;
        // Empties m_completion before calling it, so it runs at most once even if the callback
        // leads back here.
        if (auto done = std::exchange(sheet->m_completion, {}))
            done(std::nullopt, false);
    });
    // Still presented and not being dismissed means nothing was started, so the flag is cleared to
    // let a later tap try again. The local self keeps the object valid for this check.
    if (!isBeingDismissed() && presentingViewController())
        m_cancelling = false; // the dismissal was refused; the sheet stays
}

} // namespace ui
