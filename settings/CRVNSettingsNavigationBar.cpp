/*
 * Puts the settings look on the navigation bar and moves a scroll view's content clear of it. The
 * title and the button go to the screen's own navigation item, so they are set even while the
 * screen is on no stack; the bar itself is styled only once there is a navigation controller.
 */
#include "settings/CRVNSettingsNavigationBar.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "util/CRVNCustomButtons.h"

namespace crvn_settings {

void styleNavigationBar(ui::NavigationBar& bar)
{
    gfx::TextAttributes attributes = bar.titleTextAttributes();
    attributes.font = gfx::Font::fontWithName(kTitleFontName, kTitleFontSize);
    bar.setTitleTextAttributes(std::move(attributes));
    bar.setBarTintColor(gfx::Color::whiteColor());
}

void setupNavigationBar(ui::ViewController& screen, std::string title, std::string_view imageName, std::string_view identifier,
    ui::Control::Action action)
{
    auto& item = screen.navigationItem();
    item.setTitle(std::move(title));
    item.setLeftBarButtonItems(leftBarButtonItemsWithImage(gfx::Image::imageNamed(imageName), std::move(action), identifier));
    if (auto navigation = screen.navigationController()) {
        styleNavigationBar(*navigation->navigationBar());
        navigation->navigationBarNeedsUpdate();
    }
}

void setTopContentInset(ui::ScrollView& scrollView, double top)
{
    gfx::EdgeInsets insets = scrollView.contentInset();
    if (insets.top == top)
        return;
    // Taken before the inset changes: only content still at its top follows the new inset. Going
    // from 0 to 64, a resting view moves to offset -64, while a scrolled one is given no new
    // offset here.
    const bool resting = scrollView.contentOffset().y <= scrollView.minimumContentOffset().y;
    insets.top = top;
    scrollView.setContentInset(insets);
    if (resting)
        scrollView.setContentOffset({ scrollView.contentOffset().x, -top });
}

} // namespace crvn_settings
