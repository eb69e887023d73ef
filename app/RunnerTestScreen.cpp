/*
 * Builds a small screen of standard controls in code, with buttons that present a second screen,
 * show an alert, open a URL and post a notification. The entry point makes a window the size of
 * the main screen and gives it the test controller, whose views are created when its view loads.
 * Frames are worked out once from the view's size at that moment, in rows from the top down, with
 * a table filling what is left. Accessibility identifiers name the buttons, the text field and the
 * table independently of their visible text.
 */
#include "app/RunnerTestScreen.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <string>

namespace quillmere {

namespace {

const gfx::Color kInk = gfx::Color::rgb255(20, 30, 60);

// The frame is in the coordinates of the view the button is added to. The identifier stays
// separate from the title, so the wording can change without changing the name the button is found
// by.
std::shared_ptr<ui::Button> makeButton(const std::string& title, const std::string& identifier, const gfx::Rect& frame, std::function<void()> action)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::System, frame);
    button->setTitle(title, ui::ControlStateNormal);
    button->setAccessibilityIdentifier(identifier);
    button->layer().setBorderWidth(1);
    button->layer().setBorderColor(kInk);
    button->layer().setCornerRadius(6);
    // The action is moved into the handler, which keeps it and whatever it captured. It runs on a
    // touch that ends inside the button, and the control passed in is ignored.
    button->addTarget([action = std::move(action)](ui::Control&) { action(); }, ui::ControlEventTouchUpInside);
    return button;
}

// Presented by the test screen's "Open" button; its own "Close" button is what dismisses it.
class RunnerDetailController : public ui::ViewController {
public:
    std::string className() const override { return "RunnerDetailController"; }

    void viewDidLoad() override
    {
        auto root = view();
        root->setBackgroundColor(gfx::Color::rgb255(230, 240, 250));
        double width = root->bounds().width();
        auto title = ui::Label::create({ 20, 60, width - 40, 30 });
        title->setText("Details");
        title->setFont(gfx::Font::boldSystemFontOfSize(24));
        title->setTextColor(kInk);
        root->addSubview(title);
        // The button sits inside this controller's view, so a handler holding a strong pointer
        // would let controller and button keep each other alive. With a weak one, a tap after the
        // controller is gone does nothing.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        root->addSubview(makeButton("Close", "close", { 20, 110, 120, 40 }, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->dismissViewControllerAnimated(true);
        }));
    }
};

// Supplies the same 40 rows for any section and has no state of its own.
class RunnerListSource : public ui::TableViewDataSource {
public:
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 40; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override
    {
        // A cell is made only when the table has none to hand back. The identifier here and the
        // one given to the new cell must match, or cells would not be found for reuse.
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell)
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "row");
        // Set on every call, since a reused cell still carries the text of the row it showed
        // before. Row numbers are used as the index path gives them.
        cell->textLabel()->setText("Row " + std::to_string(indexPath.row));
        return cell;
    }
};

class RunnerTestController : public ui::ViewController {
public:
    std::string className() const override { return "RunnerTestController"; }

    void viewDidLoad() override
    {
        auto root = view();
        root->setBackgroundColor(gfx::Color::whiteColor());
        // Read once here: the frames below don't follow a later change of the view's size unless
        // the views are resized by other means.
        double width = root->bounds().width();
        double height = root->bounds().height();
        std::weak_ptr<ViewController> weakSelf = weak_from_this();

        auto title = ui::Label::create({ 20, 24, width - 40, 30 });
        title->setText("Quillmere test screen");
        title->setFont(gfx::Font::boldSystemFontOfSize(20));
        title->setTextColor(kInk);
        root->addSubview(title);

        // Three buttons share this row, each 100 wide with a gap of 10: they start at 20, 130 and
        // 240.
        root->addSubview(makeButton("Open", "open", { 20, 64, 100, 36 }, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->presentViewController(std::make_shared<RunnerDetailController>(), true);
        }));
        root->addSubview(makeButton("Alert", "alert", { 130, 64, 100, 36 }, [weakSelf] {
            auto self = weakSelf.lock();
            // Checked before the alert is built, because without the controller there is nothing
            // to present it from.
            if (!self)
                return;
            auto alert = ui::AlertController::alertControllerWithTitle("Hello", "A test alert.", ui::AlertControllerStyle::Alert);
            alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertActionStyle::Cancel));
            alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertActionStyle::Default));
            self->presentViewController(alert, true);
        }));
        // Captures nothing, as it goes through the shared application and not this controller.
        root->addSubview(makeButton("Share", "share", { 240, 64, 100, 36 }, [] {
            ui::Application::sharedApplication().openURL("https://www.example.com/share");
        }));
        // Second row: the first ends at 64 + 36 = 100, and this one starts 8 below it.
        root->addSubview(makeButton("Notice", "notice", { 20, 108, 100, 36 }, [] {
            fnd::NotificationCenter::defaultCenter().postNotificationName("RunnerTestNotice");
        }));

        auto toggle = std::make_shared<ui::Switch>(gfx::Rect { 130, 110, 51, 31 });
        toggle->setOn(true);
        root->addSubview(toggle);
        auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
        spinner->setFrame({ 200, 110, 20, 20 });
        // Started explicitly and not stopped anywhere in this controller.
        spinner->startAnimating();
        root->addSubview(spinner);
        auto progress = std::make_shared<ui::ProgressView>(gfx::Rect { 240, 118, 100, 2 });
        progress->setProgress(0.6f);
        root->addSubview(progress);

        auto field = ui::TextField::create({ 20, 152, width - 40, 32 });
        field->setPlaceholder("Your name");
        field->setAccessibilityIdentifier("name");
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        root->addSubview(field);

        // Kept in a member as well as given to the list, so the source lives at least as long as
        // this controller.
        m_source = std::make_shared<RunnerListSource>();
        // The list starts 8 below the text field (152 + 32 + 8 = 192) and takes the remaining
        // height: on a view 568 high it gets 376.
        auto list = ui::TableView::create({ 0, 192, width, height - 192 });
        list->setAccessibilityIdentifier("list");
        list->setDataSource(m_source);
        root->addSubview(list);
    }

private:
    std::shared_ptr<RunnerListSource> m_source;
};

} // namespace

// The caller receives the window and should hold on to it while the screen is needed; the runner
// keeps it in a local until the run ends.
std::shared_ptr<ui::Window> showRunnerTestScreen()
{
    auto window = ui::Window::create(ui::Screen::mainScreen().bounds());
    // The root controller is in place before the window is shown, so the window never appears
    // without content.
    window->setRootViewController(std::make_shared<RunnerTestController>());
    window->makeKeyAndVisible();
    return window;
}

} // namespace quillmere
