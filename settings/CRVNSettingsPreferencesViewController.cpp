#include "settings/CRVNSettingsPreferencesViewController.h"

#include "config/CRVNPreferences.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNCustomButtons.h"

namespace {

constexpr double kPreferencesRowHeight = 50;
constexpr double kPreferencesMargin = 20;
const gfx::Color kPreferencesTextColor = gfx::Color::rgb255(37, 37, 37);
const gfx::Color kPreferencesSelectedColor = gfx::Color::rgb255(0, 122, 255);

} // namespace

void CRVNSettingsPreferencesViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(gfx::Color::whiteColor());
    for (size_t i = 0; i < kCellularChoices.size(); ++i) {
        const auto& choice = kCellularChoices[i];
        auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
        button->setTitle(std::string(choice.title), ui::ControlStateNormal);
        button->setTitleColor(kPreferencesTextColor, ui::ControlStateNormal);
        button->setTitleColor(kPreferencesSelectedColor, ui::ControlStateSelected);
        if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kAvenirLTProBook, 16, 18))
            button->titleLabel()->setFont(*font);
        button->setAccessibilityIdentifier(std::string(choice.identifier));
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        button->addTarget([weak, i](ui::Control&) {
            if (auto self = std::static_pointer_cast<CRVNSettingsPreferencesViewController>(weak.lock()))
                self->selectCellularChoice(i);
        }, ui::ControlEventTouchUpInside);
        root->addSubview(button);
        m_cellularButtons[i] = button;
    }

    auto& item = navigationItem();
    item.setTitle(std::string(kTitle));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto backItems = leftBarButtonItemsWithImage(gfx::Image::imageNamed(kBackImageName), [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<CRVNSettingsPreferencesViewController>(weak.lock()))
            self->backButtonClicked();
    });
    if (!backItems.empty() && backItems.back()->customView())
        backItems.back()->customView()->setAccessibilityIdentifier(std::string(kBackIdentifier));
    item.setLeftBarButtonItems(std::move(backItems));
    showStoredChoice();
}

void CRVNSettingsPreferencesViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    showStoredChoice();
}

void CRVNSettingsPreferencesViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    double top = topBelowNavigationBar() + kPreferencesMargin;
    for (const auto& button : m_cellularButtons) {
        if (!button)
            continue;
        button->setFrame({ kPreferencesMargin, top, bounds.width() - 2 * kPreferencesMargin, kPreferencesRowHeight });
        top += kPreferencesRowHeight;
    }
}

void CRVNSettingsPreferencesViewController::selectCellularChoice(size_t index)
{
    if (index >= kCellularChoices.size())
        return;
    CRVNPreferences::sharedPreferences().setQuality(kCellularChoices[index].value, PREFERENCE_QUALITY_STREAM_CELLULAR);
    showStoredChoice();
}

void CRVNSettingsPreferencesViewController::showStoredChoice()
{
    const auto stored = CRVNPreferences::sharedPreferences().qualityForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
    for (size_t i = 0; i < kCellularChoices.size(); ++i) {
        if (m_cellularButtons[i])
            m_cellularButtons[i]->setSelected(kCellularChoices[i].value == stored);
    }
}

void CRVNSettingsPreferencesViewController::backButtonClicked()
{
    std::weak_ptr<CRVNSettingsPreferencesViewControllerDelegate> delegate = m_delegate;
    auto tell = [delegate] {
        if (auto d = delegate.lock())
            d->settingsPreferencesDidClose();
    };
    auto navigation = navigationController();
    // Presented: on its own, or as the root of a navigation controller made to present it.
    const bool presented = presentingViewController()
        || (navigation && navigation->presentingViewController() && navigation->viewControllers().size() <= 1);
    if (presented) {
        auto top = navigation && navigation->presentingViewController() ? std::static_pointer_cast<ui::ViewController>(navigation)
                                                                        : shared_from_this();
        top->dismissViewControllerAnimated(true, std::move(tell));
        return;
    }
    if (navigation)
        navigation->popViewControllerAnimated(true);
    tell();
}
