/*
 * Checks the share sheet's fixed settings, and that its status-bar answer follows the shared
 * handler through hide and show without the sheet being told.
 */
#include "app/CRVNStatusBarHandler.h"
#include "home/CRVNCustomActivityViewController.h"

#include "platform/foundation/ManualRunLoop.h"

#include <gtest/gtest.h>

// The share sheet reads the status-bar flag whenever it is asked, as the screens do.
TEST(CustomActivityViewControllerTest, TheShareSheetKeepsTheScreensStatusBarPolicy)
{
    fnd::testing::ManualRunLoop runLoop;
    auto sheet = std::make_shared<CRVNCustomActivityViewController>(std::vector<std::string> { "Watch", "https://example.com/v" });
    EXPECT_EQ(sheet->className(), "CRVNCustomActivityViewController");
    EXPECT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_EQ(sheet->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
    EXPECT_TRUE(sheet->shouldAutorotate());
    auto& handler = CRVNStatusBarHandler::sharedHandler();
    handler.hideStatusBar();
    EXPECT_TRUE(sheet->prefersStatusBarHidden());
    handler.showStatusBar();
    EXPECT_FALSE(sheet->prefersStatusBarHidden());
    // The handler is shared by the process, so the test leaves its flag at hidden and not at the
    // value of the last check.
    handler.hideStatusBar();
}
