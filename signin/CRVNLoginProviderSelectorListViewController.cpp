/*
 * Builds the provider list screen and carries the viewer's actions between the navigation bar, the
 * table controller and the delegate. create links the controller back to the screen, and
 * viewDidLoad makes the bar items and the search bar before the controller loads its table. Typed
 * text goes to the controller's filter; cancelling swaps the bar items back and clears that
 * filter. A chosen row comes back through didListItemSelected, which ends the search and then
 * tells the delegate.
 */
#include "signin/CRVNLoginProviderSelectorListViewController.h"

#include "config/CRVNConfiguration.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "player_screens/CRVNRotationHandler.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>
#include <functional>

namespace {

// A custom button with the image as its background, sized to it, wrapped as a bar item.
std::shared_ptr<ui::BarButtonItem> imageBarButton(const char* imageName, const char* identifier, std::function<void()> action)
{
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    auto image = gfx::Image::imageNamed(imageName);
    button->setBackgroundImage(image, ui::ControlStateNormal);
    // A missing image gives a button of size zero instead of a null access.
    button->setFrame({ 0, 0, image ? image->size().width : 0, image ? image->size().height : 0 });
    button->setAccessibilityIdentifier(identifier);
    button->addTarget([action = std::move(action)](ui::Control&) { action(); }, ui::ControlEventTouchUpInside);
    return std::make_shared<ui::BarButtonItem>(button);
}

} // namespace

// The delegate is set here because the constructor has no shared_ptr to itself yet. A screen made
// by the constructor alone would not hear the table controller. The controller holds the screen
// weakly, so the two do not keep each other alive.
std::shared_ptr<CRVNLoginProviderSelectorListViewController> CRVNLoginProviderSelectorListViewController::create(const std::vector<sdk::ProviderRecord>& mvpds)
{
    auto screen = std::make_shared<CRVNLoginProviderSelectorListViewController>(mvpds);
    screen->m_providerSelectorController->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelectorListViewController>(screen));
    return screen;
}

// The table controller reads the provider list as it is made, so the sign-in service must have its
// list before this screen is constructed, not just before it is shown.
CRVNLoginProviderSelectorListViewController::CRVNLoginProviderSelectorListViewController(const std::vector<sdk::ProviderRecord>& mvpds)
    : m_providerSelectorController(std::make_shared<CRVNLoginProviderSelectorListController>(mvpds))
{
}

void CRVNLoginProviderSelectorListViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    setupNavigationBar();
    setupSearchBar();
    // Must precede loadContent, which returns without building a list when there is no content
    // view.
    m_providerSelectorController->setContentView(view());
    m_providerSelectorController->loadContent();
}

// viewDidLoad styles the bar only once; styling it again here restores the look if a screen above
// changed the shared bar.
void CRVNLoginProviderSelectorListViewController::viewWillAppear(bool animated)
{
    CRVNAnimatableViewController::viewWillAppear(animated);
    styleNavigationBar();
}

void CRVNLoginProviderSelectorListViewController::viewDidLayoutSubviews()
{
    // The content starts below the (opaque) navigation bar, not under it.
    const auto& list = m_providerSelectorController->listView();
    if (!list)
        return;
    const auto area = view()->bounds();
    const double top = topBelowNavigationBar();
    // In a view 800 high with the bar ending at 64, the list gets 736. A bar reaching past the
    // view's end gives height 0, not a negative one.
    list->setFrame({ 0, top, area.width(), std::max(0.0, area.height() - top) });
}

void CRVNLoginProviderSelectorListViewController::setupNavigationBar()
{
    // The screen owns the buttons and the buttons own their actions, so a strong pointer in an
    // action would keep the screen alive forever.
    std::weak_ptr<CRVNLoginProviderSelectorListViewController> weak = std::static_pointer_cast<CRVNLoginProviderSelectorListViewController>(shared_from_this());
    m_backBarButton = imageBarButton(kBackImage, "providerListBackButton", [weak] {
        if (auto self = weak.lock())
            self->backButtonClicked();
    });
    m_searchBarButton = imageBarButton(kSearchImage, "providerListSearchButton", [weak] {
        if (auto self = weak.lock())
            self->searchButtonClicked();
    });
    navigationItem().setLeftBarButtonItem(m_backBarButton);
    navigationItem().setRightBarButtonItem(m_searchBarButton);
    navigationItem().setTitle(kTitle);
    styleNavigationBar();
}

void CRVNLoginProviderSelectorListViewController::styleNavigationBar()
{
    // The bar is the sign-in navigation controller's, shared by the screens pushed after this one.
    auto navigation = navigationController();
    // With no navigation controller yet nothing is styled; viewWillAppear tries again.
    if (!navigation)
        return;
    auto bar = navigation->navigationBar();
    // Starts from the bar's present attributes so that only the font changes, and nothing does if
    // the font is not found.
    gfx::TextAttributes attributes = bar->titleTextAttributes();
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBold, 17, 17))
        attributes.font = *font;
    bar->setTitleTextAttributes(attributes);
    bar->setBarTintColor(gfx::Color::whiteColor());
    bar->setTranslucent(false);
}

void CRVNLoginProviderSelectorListViewController::setupSearchBar()
{
    // Width 0 for now: searchButtonClicked sets the real width each time the search opens.
    m_searchBar = ui::SearchBar::create({ 0, 0, 0, ui::SearchBar::kHeight });
    m_searchBar->setBackgroundColor(gfx::Color::whiteColor());
    m_searchBar->setShowsCancelButton(false);
    m_searchBar->setShowsSearchResultsButton(false);
    m_searchBar->setPlaceholder(kSearchPlaceholder);
    m_searchBar->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelectorListViewController>(shared_from_this()));
    if (const auto& field = m_searchBar->searchField())
        field->setLeftViewMode(ui::TextFieldViewMode::Never);

    std::weak_ptr<CRVNLoginProviderSelectorListViewController> weak = std::static_pointer_cast<CRVNLoginProviderSelectorListViewController>(shared_from_this());
    m_cancelBarButton = std::make_shared<ui::BarButtonItem>(kCancelTitle, ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock(); self && self->m_searchBar)
            self->searchBarCancelButtonClicked(*self->m_searchBar);
    });
    gfx::TextAttributes cancelAttributes;
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBasic, 14, 14))
        cancelAttributes.font = *font;
    cancelAttributes.foregroundColor = gfx::Color::black();
    m_cancelBarButton->setTitleTextAttributes(cancelAttributes, ui::ControlStateNormal);

    // Every search field of the application, from now on.
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBasic, 20, 20)) {
        // The font is captured by value, as the setter is kept for fields made after this function
        // has returned.
        ui::Appearance::appearanceForClassWhenContainedIn("TextField", { "SearchBar" }).setValue("defaultTextFont", [font = *font](ui::View& view) {
            if (auto* field = dynamic_cast<ui::TextField*>(&view))
                field->setFont(font);
        });
    }

    // Kept so that cancelling can put back what stood in the title's place before any search, null
    // included.
    m_titleView = navigationItem().titleView();
}

// Called once after the title view and both side items have been replaced.
void CRVNLoginProviderSelectorListViewController::navigationItemsChanged()
{
    if (auto navigation = navigationController())
        navigation->navigationBarNeedsUpdate();
}

void CRVNLoginProviderSelectorListViewController::searchButtonClicked()
{
    // As wide as the screen: the navigation bar narrows a title view to the room its items leave.
    m_searchBar->setFrame({ 0, 0, view()->bounds().width(), ui::SearchBar::kHeight });
    navigationItem().setTitleView(m_searchBar);
    // Cancel takes the right side first, so the single search button has left it before being set
    // on the left. Cancelling likewise frees the left side before putting the button back on the
    // right.
    navigationItem().setRightBarButtonItem(m_cancelBarButton);
    navigationItem().setLeftBarButtonItem(m_searchBarButton);
    navigationItemsChanged();
    // Focus is asked for last, when the search bar is already in the title's place.
    m_searchBar->becomeFirstResponder();
}

void CRVNLoginProviderSelectorListViewController::searchBarTextDidChange(ui::SearchBar&, const std::string& searchText)
{
    // Deleting the last letter must bring back all rows; filterWith with an empty text would show
    // none.
    if (searchText.empty())
        m_providerSelectorController->resetFilter();
    else
        m_providerSelectorController->filterWith(searchText);
}

// Runs for "CANCEL" and also for every chosen row once the search bar exists, even with no search
// open; then it just sets the browsing items again.
void CRVNLoginProviderSelectorListViewController::searchBarCancelButtonClicked(ui::SearchBar&)
{
    // Otherwise the next search would open with the old text above an unfiltered list.
    m_searchBar->setText({});
    m_searchBar->resignFirstResponder(); // the field leaves the bar: the keyboard goes with it
    navigationItem().setTitleView(m_titleView);
    navigationItem().setLeftBarButtonItem(m_backBarButton);
    navigationItem().setRightBarButtonItem(m_searchBarButton);
    navigationItemsChanged();
    // Done explicitly, so the full list does not depend on setText reporting a text change.
    m_providerSelectorController->resetFilter();
}

// The screen does not pop itself: leaving is up to the delegate. On an iPad the orientation is
// left alone.
void CRVNLoginProviderSelectorListViewController::backButtonClicked()
{
    if (!isIPadDevice()) {
        auto& rotation = CRVNRotationHandler::sharedHandler();
        rotation.allowOnlyPortraitOrientation();
        rotation.forceRotationToPortrait();
    }
    if (auto delegate = m_delegate.lock())
        delegate->didBackButtonClicked();
}

void CRVNLoginProviderSelectorListViewController::didListItemSelected(const std::string& providerId)
{
    // The search bar is null until viewDidLoad. Resetting the filter here does not disturb
    // providerId, which the table controller copied before calling.
    if (m_searchBar)
        searchBarCancelButtonClicked(*m_searchBar);
    if (auto delegate = m_delegate.lock())
        delegate->didListItemSelected(providerId);
}

void CRVNLoginProviderSelectorListViewController::didProviderNotListedClicked()
{
    auto browser = CRVNWebViewController::create();
    browser->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelectorListViewController>(shared_from_this()));
    browser->loadURL(CRVNConfiguration::sharedConfiguration().corvaneFAQURL());
    // Held weakly, so helpPage() gives null once nothing else owns the page, as after it is popped
    // and released.
    m_helpPage = browser;
    if (auto navigation = navigationController())
        navigation->pushViewController(browser, true);
}

// Pops the top screen without checking which it is, so it counts on the help page being on top.
void CRVNLoginProviderSelectorListViewController::didWebViewCloseButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
