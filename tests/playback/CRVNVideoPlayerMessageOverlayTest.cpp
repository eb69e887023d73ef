#include "playback/CRVNVideoPlayerMessageOverlay.h"

#include "playback/CRVNVideoPlayer.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

TEST(CRVNVideoPlayerMessageOverlay, ErrorCoversThePlayerAndOnlyWebLinksOpen)
{
    fnd::testing::ManualRunLoop loop;
    ui::Application::sharedApplication().reset();
    auto window = ui::Window::create({ 0, 0, 667, 375 });
    window->makeKeyAndVisible();
    auto player = CRVNVideoPlayer::create();
    player->setFrame({ 0, 0, 667, 375 });
    window->addSubview(player);
    const auto& overlay = player->messageOverlay();
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_TRUE(player->indicatorView()->isAnimating());

    const std::string text = "see https://help.example and tel:123";
    player->showErrorWithDescription(text);
    window->layoutIfNeeded();
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_FALSE(player->indicatorView()->isAnimating());
    EXPECT_EQ(overlay->frame(), player->bounds());
    EXPECT_EQ(overlay->title()->text(), "Oops! An error has occurred :(");
    EXPECT_EQ(overlay->title()->frame(), (gfx::Rect { 0, 20, 667, 40 }));
    EXPECT_EQ(overlay->desc()->frame().x(), 40);
    EXPECT_EQ(overlay->desc()->frame().width(), 667 - 80);

    ui::TestDriver driver;
    auto tap = [&](std::string_view word) {
        const auto box = overlay->desc()->rectForCharacterAtIndex(text.find(word) + 2);
        return driver.tapAtPoint(overlay->desc()->convertPointToView(box.center(), nullptr));
    };
    ASSERT_TRUE(tap("tel:123"));
    EXPECT_TRUE(ui::Application::sharedApplication().openedURLs().empty());
    ASSERT_TRUE(tap("https://help.example"));
    EXPECT_EQ(ui::Application::sharedApplication().openedURLs(), (std::vector<std::string> { "https://help.example" }));
}

} // namespace
