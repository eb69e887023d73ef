/*
 * Checks how appearance proxies style views by class name and by the containers around them, then
 * how bar items and a navigation bar keep their settings. Values set on a proxy reach a view when
 * applyTo is called on it, which returns how many values it applied. The proxies are shared state,
 * so the first test clears them at both ends.
 */
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class CastButton : public Button {
public:
    // Proxies find their views by this name, so it must match the string given to
    // appearanceForClass.
    std::string className() const override { return "CastButton"; }
};

class MiniControls : public View {
public:
    std::string className() const override { return "MiniControls"; }
};

TEST(AppearanceTest, ProxiesWhenContainedInOverrideThePlainOneForViewsInsideThoseContainers)
{
    Appearance::resetAll();
    const auto white = gfx::Color::whiteColor();
    const auto teal = gfx::Color::rgb255(9, 183, 194);
    Appearance::appearanceForClass("CastButton").setTintColor(white);
    Appearance::appearanceForClassWhenContainedIn("CastButton", { "MiniControls" }).setTintColor(teal);
    int customApplied = 0;
    Appearance::appearanceForClassWhenContainedIn("CastButton", { "MiniControls" }).setValue("iconSize", [&](View&) { ++customApplied; });

    auto plain = std::make_shared<CastButton>();
    EXPECT_EQ(Appearance::applyTo(*plain), 1);
    EXPECT_EQ(plain->tintColor(), white);

    auto controls = std::make_shared<MiniControls>();
    auto row = View::create();
    auto inside = std::make_shared<CastButton>();
    controls->addSubview(row);
    row->addSubview(inside); // not directly inside: still contained
    // Two values: the contained tint in place of the plain one, and the custom setter. The
    // overridden white is not counted.
    EXPECT_EQ(Appearance::applyTo(*inside), 2);
    EXPECT_EQ(inside->tintColor(), teal);
    EXPECT_EQ(customApplied, 1);
    EXPECT_TRUE(Appearance::appearanceForClassWhenContainedIn("CastButton", { "MiniControls" }).hasValue("iconSize"));

    // Other classes are untouched.
    auto other = std::make_shared<Button>();
    EXPECT_EQ(Appearance::applyTo(*other), 0);
    Appearance::resetAll();
}

TEST(AppearanceTest, FixedSpaceItemsAreGapsOfTheirWidthAndBarsKeepTintAndTitleAttributes)
{
    auto space = BarButtonItem::fixedSpaceItemOfWidth(20);
    EXPECT_EQ(space->systemItem(), BarButtonSystemItem::FixedSpace);
    ASSERT_TRUE(space->customView());
    EXPECT_EQ(space->customView()->bounds().width(), 20);
    // The gap is the custom view's width, so a later change has to resize that view too.
    space->setWidth(30);
    EXPECT_EQ(space->customView()->bounds().width(), 30);

    BarButtonItem close("CLOSE", BarButtonItemStyle::Plain, {});
    close.setTitleTextAttributes(gfx::TextAttributes::withFont(gfx::Font::systemFontOfSize(18), gfx::Color::rgb255(9, 183, 194)), ControlStateNormal);
    ASSERT_TRUE(close.titleTextAttributes(ControlStateNormal));
    // Attributes belong to one state: Disabled does not fall back on Normal's.
    EXPECT_FALSE(close.titleTextAttributes(ControlStateDisabled));

    auto bar = std::make_shared<NavigationBar>(gfx::Rect { 0, 0, 375, 44 });
    bar->setBarTintColor(gfx::Color::whiteColor());
    bar->setTranslucent(false);
    // The bar tint is read back as the background colour after a layout pass.
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->backgroundColor(), gfx::Color::whiteColor());
    EXPECT_FALSE(bar->isTranslucent());
}

} // namespace
