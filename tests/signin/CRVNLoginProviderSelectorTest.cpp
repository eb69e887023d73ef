/*
 * Checks the sign-in screen's grid of top providers: the cell sizes, what a cell shows, what a tap
 * reports, and how the panel around the grid closes and is laid out on phones and tablets. A test
 * first puts a provider list on the shared sign-in service and then calls showGrid, because the
 * grid takes its list when it is made and ignores later ones. From the returned screen the helpers
 * reach down through its controller and panel to the grid and its cells. What travels the other
 * way, up from a tap, ends in the recording delegate.
 */
#include "platform/graphics/ImageContext.h"
#include "platform/ui/TestDriver.h"
#include "signin/CRVNLoginProviderSelectorCell.h"
#include "signin/CRVNLoginProviderSelectorViewController.h"
#include "tests/signin/ProviderPickerTestSupport.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace {

using pickertest::provider;
using pickertest::providerList;

// What the sign-in navigation controller hears from the grid screen, with the position the sign-in
// service held at that moment.
class RecordingPickerDelegate : public CRVNLoginProviderSelectorViewControllerDelegate {
public:
    void didCloseButtonClicked() override { calls.push_back("close"); }
    void didProviderClicked(const std::string& providerId) override
    {
        // The position is read inside the call, so the entry shows whether it was set before the
        // id was passed on.
        calls.push_back("provider " + providerId + " at " + std::to_string(CRVNAuth::sharedAuth().cableProviderPosition()));
    }
    void didMoreProvidersClicked() override { calls.push_back("more"); }
    std::vector<std::string> calls;
};

// A plain red picture, so that a single pixel tells the downloaded logo from a built-in one. At 40
// by 10 it has the 4 to 1 shape of the logo view.
std::string logoPNG()
{
    gfx::ImageContext canvas({ 40, 10 }, true, 1);
    canvas.context().setFillColor(gfx::Color::red_());
    canvas.context().fillRect({ 0, 0, 40, 10 });
    // value() throws if encoding gave nothing, so a broken picture stops the test here and not at
    // a puzzling comparison later.
    return canvas.image()->pngData().value();
}

class ProviderGridTest : public pickertest::PickerTest {
protected:
    // The grid screen shown on the device, its delegate set.
    std::shared_ptr<CRVNLoginProviderSelectorViewController> showGrid(fnd::UserInterfaceIdiom idiom)
    {
        auto screen = CRVNLoginProviderSelectorViewController::create();
        screen->setDelegate(delegate);
        show(idiom, screen);
        return screen;
    }
    // Returns a reference to the pointer that the panel holds, so the caller has to keep the
    // screen alive while using it.
    static const std::shared_ptr<CRVNLoginProviderSelectorGrid>& gridOf(const CRVNLoginProviderSelectorViewController& screen)
    {
        return screen.providerSelectorController()->providerSelectorView()->gridView();
    }
    static std::shared_ptr<CRVNLoginProviderSelectorCell> cell(const CRVNLoginProviderSelectorGrid& grid, int item)
    {
        // The cast is unchecked and relies on the grid using this one cell class, the closing
        // "MORE PROVIDERS" cell included. A missing cell stays null, which is why most callers
        // assert on the result first.
        return std::static_pointer_cast<CRVNLoginProviderSelectorCell>(grid.collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(item, 0)));
    }

    qmtest::TestHttpServer server;
    std::shared_ptr<RecordingPickerDelegate> delegate = std::make_shared<RecordingPickerDelegate>();
};

} // namespace

TEST_F(ProviderGridTest, ItemsAreAFifthOrAHalfOfTheWidthLessTheirShareOfTheGaps)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        double width;
        gfx::Size item;
        double gridHeight;
    };
    // On tablets five cells of 108 take 540 of the 600, leaving 15 for each of four gaps; two rows
    // of 112 and one gap make 239. On phones two cells of 145 and a gap of 10 make 300, and five
    // rows of 80 with four such gaps make 440.
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Pad, 600, { 108, 112 }, 239 }, Case { fnd::UserInterfaceIdiom::Phone, 300, { 145, 80 }, 440 } }) {
        // The size and height functions are static and go by the current device, so it has to be
        // set before they are called.
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.idiom);
        EXPECT_EQ(CRVNLoginProviderSelectorGrid::itemSizeForCollectionWidth(c.width), c.item) << c.width;
        EXPECT_EQ(CRVNLoginProviderSelectorGrid::gridHeight(), c.gridHeight);
    }
}

TEST_F(ProviderGridTest, TopProvidersShowTheirSelectorLogoElseTheBuiltInLogoElseTheirNameThenMoreProviders)
{
    server.reply("GET", "/cox-selector.png", qmtest::TestHttpReply::text(logoPNG(), "image/png"));
    // Providers whose second value is "0" go into the grid in the order given, and Riverline, with
    // "1", is left out. The remaining three cover the three ways a cell can be filled.
    CRVNAuth::sharedAuth().setDistributorsModel(providerList({
        provider("Cox", "0", "Cox", server.url("/cox-selector.png")), // also has a built-in logo
        provider("Riverline", "1", "Riverline Cable"), // not a top provider
        provider("Dish", "0", "Dish"),
        provider("Harbor", "0", "Harbor Cable"),
    }));
    auto screen = showGrid(fnd::UserInterfaceIdiom::Phone);
    // The logo is downloaded after the cell is made, so the pictures are read once the loop has
    // nothing left to do.
    ASSERT_TRUE(loop.runUntilIdle());
    const auto& grid = gridOf(*screen);
    // Three top providers and the closing "MORE PROVIDERS" cell.
    ASSERT_EQ(grid->collectionView()->numberOfItemsInSection(0), 4);

    auto cox = cell(*grid, 0);
    ASSERT_TRUE(cox && cox->logoView());
    ASSERT_TRUE(cox->logoView()->image());
    EXPECT_EQ(cox->logoView()->image()->colorAtPoint({ 2, 2 }), gfx::Color::red_()); // the downloaded one
    auto dish = cell(*grid, 1);
    ASSERT_TRUE(dish && dish->logoView() && dish->logoView()->image());
    EXPECT_EQ(dish->logoView()->image()->name(), "logo-dish-color");
    EXPECT_FALSE(dish->labelView());
    auto harbor = cell(*grid, 2);
    ASSERT_TRUE(harbor && harbor->labelView());
    // A cell shows either a logo or a name, so the view it does not use is absent, not just empty.
    EXPECT_FALSE(harbor->logoView());
    EXPECT_EQ(harbor->labelView()->text(), "Harbor Cable");
    EXPECT_EQ(harbor->labelView()->textColor(), gfx::Color::rgb255(9, 183, 194));
    EXPECT_EQ(harbor->layer().borderColor(), gfx::Color::rgb255(241, 241, 241));
    auto more = cell(*grid, 3);
    ASSERT_TRUE(more && more->labelView());
    EXPECT_EQ(more->labelView()->text(), "MORE PROVIDERS");

    // Logos: 0.9 of the cell, at most 120 wide on phones, a quarter as high, centred; a faint border.
    const auto cellSize = dish->bounds().size;
    const auto logo = dish->logoView()->frame();
    // A cell 145 wide would give 130.5, which is cut to 120, and the logo is then 30 high.
    EXPECT_DOUBLE_EQ(logo.width(), std::min(cellSize.width * 0.9, 120.0));
    EXPECT_DOUBLE_EQ(logo.height(), logo.width() * 0.25);
    EXPECT_DOUBLE_EQ(logo.midX(), cellSize.width / 2);
    EXPECT_DOUBLE_EQ(dish->layer().borderWidth(), 1);
    EXPECT_EQ(dish->layer().borderColor(), gfx::Color::rgb255(211, 211, 211).withAlpha(0.3));

    // The grid was made with the list of its day: a later list is not shown.
    CRVNAuth::sharedAuth().setDistributorsModel(nullptr);
    // The closing cell is not part of this array, so it holds 3 where the table of cells counts 4.
    EXPECT_EQ(grid->dynamicProvidersArray().size(), 3u);
}

TEST_F(ProviderGridTest, WithoutAProviderListOnlyMoreProvidersShows)
{
    auto screen = showGrid(fnd::UserInterfaceIdiom::Pad);
    const auto& grid = gridOf(*screen);
    // No provider list was set, so the way to the other providers is all that is left, and it must
    // not depend on having a list.
    ASSERT_EQ(grid->collectionView()->numberOfItemsInSection(0), 1);
    auto only = cell(*grid, 0);
    ASSERT_TRUE(only && only->labelView());
    EXPECT_EQ(only->labelView()->text(), "MORE PROVIDERS");
}

TEST_F(ProviderGridTest, ATapSetsThePositionBeforeTheIdGoesUpAndMoreProvidersLeavesIt)
{
    CRVNAuth::sharedAuth().setDistributorsModel(providerList({ provider("ATT", "0", "ATT"), provider("Cox", "0", "Cox") }));
    auto screen = showGrid(fnd::UserInterfaceIdiom::Phone);
    const auto& grid = gridOf(*screen);
    ASSERT_EQ(grid->collectionView()->numberOfItemsInSection(0), 3);
    ui::TestDriver driver;
    // Provider cells are named by the provider id.
    EXPECT_EQ(cell(*grid, 0)->accessibilityIdentifier(), "provider-ATT");
    // The closing cell stands for no provider and so has no identifier; further down it is tapped
    // through its view.
    EXPECT_EQ(cell(*grid, 2)->accessibilityIdentifier(), "");
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("provider-Cox")) << driver.lastError();
    ASSERT_TRUE(driver.tapView(*cell(*grid, 2))) << driver.lastError();
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "provider Cox at 1", "more" }));
    // Still the 1 that Cox set. The closing cell is item 2, so a tap that stored its own position
    // would show here.
    EXPECT_EQ(CRVNAuth::sharedAuth().cableProviderPosition(), 1);
}

TEST_F(ProviderGridTest, TheOverlaysCloseGoesUpTheChainOnceThePanelHasGone)
{
    auto screen = showGrid(fnd::UserInterfaceIdiom::Pad);
    const auto& overlay = screen->providerSelectorController()->modalController();
    EXPECT_EQ(overlay->modalHeaderView()->titleView()->titleLabel()->text(), "SIGN IN TO WATCH");
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("modal-close")) << driver.lastError();
    // Read straight after the tap, without running the loop: with no animation to wait for, the
    // close passes from the overlay through the controller and the screen to the delegate at once.
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "close" });
    EXPECT_FALSE(overlay->isPresenting());
    // Shown without animation, the panel stays for the sign-in screen to go with it; a second tap
    // has nothing left to close.
    EXPECT_TRUE(overlay->currentModal());
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("modal-close")) << driver.lastError();
    EXPECT_EQ(delegate->calls, std::vector<std::string> { "close" });
}

TEST_F(ProviderGridTest, ThePanelLaysOutItsDescriptionAndGridOnEachDevice)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        const char* description;
        double containerWidth;
        // The space between the grid's lower edge and the container's.
        double bottom;
        const char* snapshot;
    };
    CRVNAuth::sharedAuth().setDistributorsModel(providerList({ provider("ATT", "0", "ATT"), provider("Cox", "0", "Cox"), provider("Dish", "0", "Dish"),
        provider("DTV", "0", "DTV"), provider("Verizon", "0", "Verizon"), provider("Harbor", "0", "Harbor Cable") }));
    // The line break in the phone's text is part of the string, while the tablet's text runs on.
    // The tablet's container is expected at 994 * 0.934, about 928.4.
    for (const auto& c : { Case { fnd::UserInterfaceIdiom::Phone, "Select your TV provider to sign in and\nwatch full content at no additional cost.", 345, 16.3, "provider-grid-phone" },
             Case { fnd::UserInterfaceIdiom::Pad, "Select your TV provider to sign in and watch full content at no additional cost.", 994 * 0.934, 56, "provider-grid-tablet" } }) {
        SCOPED_TRACE(c.snapshot);
        delegate->calls.clear();
        auto screen = showGrid(c.idiom);
        const auto& panel = screen->providerSelectorController()->providerSelectorView();
        EXPECT_EQ(panel->loginDescription()->text(), c.description);
        const auto container = panel->modalContainerView()->frame();
        EXPECT_NEAR(container.width(), c.containerWidth, 0.5); // the layout rounds to pixels
        EXPECT_NEAR(container.midX(), panel->bounds().width() / 2, 1e-9);
        const auto description = panel->loginDescription()->frame();
        const auto grid = panel->gridView()->frame();
        EXPECT_DOUBLE_EQ(description.y(), 31);
        // The container is stacked from the top: 31 above the description, 28 between it and the
        // grid, then the device's bottom space.
        EXPECT_DOUBLE_EQ(grid.y(), description.maxY() + 28);
        EXPECT_DOUBLE_EQ(grid.width(), container.width());
        EXPECT_NEAR(container.height(), grid.maxY() + c.bottom, 0.5);
        EXPECT_EQ(panel->bounds().width(), screenOf(c.idiom).width() - 30);

        // The panel over the dimmed screen, once the dimming has faded in.
        loop.runFor(CRVNModalBackgroundView::kFadeDuration);
        auto picture = snapshot(c.snapshot);
        ASSERT_TRUE(picture);
        const auto corner = picture->colorAtPoint({ 3, screenOf(c.idiom).height() - 3 });
        // White would add up to 3, so a sum under 0.35 means the corner outside the panel is well
        // dimmed.
        EXPECT_LT(corner.red + corner.green + corner.blue, 0.35);
        // (A panel that fits is centred: its top may lie under the header's fading edge.)
        const auto inPanel = panel->convertPointToView({ container.x() + 4, container.y() + 20 }, window.get());
        EXPECT_EQ(picture->colorAtPoint(inPanel), gfx::Color::whiteColor());
    }
}
