// The share sheet: offers a list of items (texts, links) to the system's sharing services. There
// are no sharing services on this platform, so the sheet shows the items and one "Cancel" button;
// the viewer reads them and closes the sheet, which then reports that nothing was shared.
//
// It is presented over the current screen, which stays visible beneath a dimmed layer. On phones
// the sheet rises from the bottom edge across the screen; on tablets it hangs below its source
// rectangle (in its source view's coordinates, as a popover's), or sits at the bottom centre when
// no source view is set. Not supported: application activities and excluded activity types.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Button;
class Label;

class ActivityViewController : public ViewController {
public:
    static constexpr double kTabletSheetWidth = 320;
    static constexpr double kMaximumPhoneSheetWidth = 400;
    static constexpr std::string_view kCancelTitle = "Cancel";

    // (activity type, completed): nothing and false when the viewer cancelled.
    using CompletionWithItemsHandler = std::function<void(std::optional<std::string> activityType, bool completed)>;

    explicit ActivityViewController(std::vector<std::string> activityItems);

    std::string className() const override { return "ActivityViewController"; }

    const std::vector<std::string>& activityItems() const { return m_activityItems; }

    // Where the sheet points on tablets (the platform's popover presentation settings).
    std::shared_ptr<View> popoverSourceView() const { return m_sourceView.lock(); }
    void setPopoverSourceView(std::weak_ptr<View> view) { m_sourceView = std::move(view); }
    const gfx::Rect& popoverSourceRect() const { return m_sourceRect; }
    void setPopoverSourceRect(gfx::Rect rect) { m_sourceRect = rect; }

    const CompletionWithItemsHandler& completionWithItemsHandler() const { return m_completion; }
    void setCompletionWithItemsHandler(CompletionWithItemsHandler handler) { m_completion = std::move(handler); }

    void loadView() override;
    void viewWillLayoutSubviews() override;

    // The cancel button: dismisses the sheet, then reports that nothing was shared.
    void cancel();

    // The frame of the sheet in the view, once laid out.
    gfx::Rect sheetFrame() const;

private:
    std::vector<std::string> m_activityItems;
    std::weak_ptr<View> m_sourceView;
    gfx::Rect m_sourceRect;
    CompletionWithItemsHandler m_completion;
    std::shared_ptr<View> m_sheet;
    std::vector<std::shared_ptr<Label>> m_itemLabels;
    std::shared_ptr<Button> m_cancelButton;
    bool m_cancelling = false;
};

} // namespace ui
