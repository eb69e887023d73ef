/*
 * Checks the small lock badge, an icon beside a word, in its styles and in both states. The tests
 * create a badge, change its state or frame, and read back the label, the image and the frames
 * once layout has run. The last one places the badge in a container to show that its width follows
 * its words.
 */
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "signin/CRVNLockView.h"

#include <gtest/gtest.h>

namespace {

TEST(LockViewTest, TextIconAndColourFollowStyleAndState)
{
    struct Case {
        CRVNLockViewStyle style;
        bool locked;
        std::string text;
        std::string icon;
        gfx::Color color;
        double alpha;
    };
    const gfx::Color grey = gfx::Color::rgba(0.6, 0.6, 0.6, 1);
    // Light and white share icons and colour and differ in the label's alpha, 0.7 against 1, so
    // both are listed.
    for (const auto& c : { Case { CRVNLockViewStyleGrey, true, "SIGN IN", "ui-icon-locked-grey", grey, 1 },
             Case { CRVNLockViewStyleGrey, false, "UNLOCKED", "ui-icon-unlocked-grey", grey, 1 },
             Case { CRVNLockViewStyleLight, true, "SIGN IN", "ui-icon-locked-white", gfx::Color::whiteColor(), 0.7 },
             Case { CRVNLockViewStyleWhite, false, "UNLOCKED", "ui-icon-unlocked-white", gfx::Color::whiteColor(), 1 } }) {
        SCOPED_TRACE(c.icon);
        // Badges start out locked, so the unlocked rows check that setLocked() refreshes the text
        // and the icon after creation.
        auto badge = CRVNLockView::create(c.style, true);
        badge->setLocked(c.locked);
        EXPECT_EQ(badge->locked(), c.locked);
        EXPECT_EQ(badge->textLabel()->text(), c.text);
        ASSERT_TRUE(badge->iconImageView()->image());
        EXPECT_EQ(badge->iconImageView()->image()->name(), c.icon);
        EXPECT_EQ(badge->textLabel()->textColor(), c.color);
        EXPECT_NEAR(badge->textLabel()->alpha(), c.alpha, 1e-6);
        EXPECT_TRUE(badge->clipsToBounds());
    }
}

TEST(LockViewTest, AnOtherStyleUsesTheWhiteIconsAndTheLabelsOwnColour)
{
    // Taken from a fresh label instead of being written out, so the test holds whatever the
    // platform's default colour is.
    const auto plainColour = ui::Label::create()->textColor();
    // The value 7 matches none of the styles used above and reaches the fallback.
    auto badge = CRVNLockView::create(static_cast<CRVNLockViewStyle>(7), true);
    EXPECT_EQ(badge->iconImageView()->image()->name(), "ui-icon-locked-white");
    EXPECT_EQ(badge->textLabel()->textColor(), plainColour);
}

TEST(LockViewTest, TheIconStandsLeftOfTheWordsCentredOnePointAbove)
{
    auto badge = CRVNLockView::create(CRVNLockViewStyleGrey, true);
    badge->setFrame({ 0, 0, 80, 12 });
    badge->layoutIfNeeded();
    const auto icon = badge->iconImageView()->frame();
    const auto text = badge->textLabel()->frame();
    EXPECT_DOUBLE_EQ(icon.origin.x, 0);
    EXPECT_DOUBLE_EQ(text.origin.x, icon.origin.x + icon.size.width + CRVNLockView::kIconTextSpacing);
    // Smaller y lies higher, so a centre one less than the text's puts the icon one point above
    // it.
    EXPECT_DOUBLE_EQ(icon.origin.y + icon.size.height / 2, text.origin.y + text.size.height / 2 - 1);
    EXPECT_DOUBLE_EQ(icon.size.height, 12);
    EXPECT_EQ(badge->textLabel()->font().pointSize(), CRVNLockView::kFontSize);
}

// Placed by its left edge only, the badge takes the width of its words: "UNLOCKED" gets the room it
// needs after "SIGN IN", and back.
TEST(LockViewTest, TheBadgeGrowsAndShrinksWithItsWords)
{
    auto container = ui::View::create();
    container->setFrame({ 0, 0, 300, 40 });
    auto badge = CRVNLockView::create(CRVNLockViewStyleWhite, true);
    // Without this the frame would be turned into constraints of its own, which would fix the
    // width and compete with those added below.
    badge->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(badge);
    container->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|-10-[badge]", 0, {}, { { "badge", badge } }));
    container->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-10-[badge]", 0, {}, { { "badge", badge } }));
    // The first round sets the state the badge already has; the other two make it grow and then
    // shrink.
    for (bool locked : { true, false, true }) {
        SCOPED_TRACE(locked);
        badge->setLocked(locked);
        container->layoutIfNeeded();
        // Read after the state change, since the wanted width depends on the current word.
        const auto words = badge->textLabel()->intrinsicContentSize();
        const auto text = badge->textLabel()->frame();
        EXPECT_DOUBLE_EQ(text.size.width, words.width);
        // The badge ends exactly where its text ends, with no room kept from a longer word.
        EXPECT_DOUBLE_EQ(badge->frame().size.width, text.origin.x + text.size.width);
    }
}

} // namespace
