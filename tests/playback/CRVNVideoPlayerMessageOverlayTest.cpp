/*
 * Shows an error on a player in a landscape window and follows it from layout to link taps. The
 * first half checks that the message replaces the loading indicator and fills the player. The
 * second taps both link-like words and compares the application's list of opened URLs with the
 * trace events.
 */
#include "playback/CRVNVideoPlayerMessageOverlay.h"

#include "playback/CRVNVideoPlayer.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/TraceEvents.h"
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
    // The frames compared below are only settled once this layout pass has run.
    window->layoutIfNeeded();
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_FALSE(player->indicatorView()->isAnimating());
    EXPECT_EQ(overlay->frame(), player->bounds());
    EXPECT_EQ(overlay->title()->text(), "Oops! An error has occurred :(");
    EXPECT_EQ(overlay->title()->frame(), (gfx::Rect { 0, 20, 667, 40 }));
    EXPECT_EQ(overlay->desc()->frame().x(), 40);
    // A margin of 40 on both sides: the text runs from x 40 to 627 of 667.
    EXPECT_EQ(overlay->desc()->frame().width(), 667 - 80);

    const auto& shown = overlay->desc()->attributedText();
    EXPECT_EQ(shown.string(), text);
    EXPECT_TRUE(shown.attributesAtIndex(text.find("help")).underlineStyle);
    EXPECT_FALSE(shown.attributesAtIndex(text.find("tel:") + 1).underlineStyle);

    std::vector<nlohmann::json> opened;
    fnd::setTraceEventSink([&](std::string_view event, const nlohmann::json& payload) {
        if (event == "open-url")
            opened.push_back(payload);
    });
    ui::TestDriver driver;
    auto tap = [&](std::string_view word) {
        // Two characters in, the point lies inside the word: index 31 for tel:123, which starts at
        // 29.
        const auto box = overlay->desc()->rectForCharacterAtIndex(text.find(word) + 2);
        return driver.tapAtPoint(overlay->desc()->convertPointToView(box.center(), nullptr));
    };
    ASSERT_TRUE(tap("tel:123"));
    EXPECT_TRUE(ui::Application::sharedApplication().openedURLs().empty());
    ASSERT_TRUE(tap("https://help.example"));
    EXPECT_EQ(ui::Application::sharedApplication().openedURLs(), (std::vector<std::string> { "https://help.example" }));
    // The sink writes to a local vector by reference, so it must not outlive this test.
    fnd::setTraceEventSink({});
    // The sink heard both taps, so a single event means the tel: tap raised none.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], "https://help.example");
    EXPECT_EQ(opened[0]["opened"], true);
}

} // namespace
