// The app-information screen: its lines and their places, its page report, and the site link, which
// pushes the site on a phone and hands it to the owner beside the list on a tablet.
#include "settings/CRVNSettingsAppInfoView.h"
#include "settings/CRVNSettingsAppInfoViewController.h"
#include "settings/CRVNSettingsWebviewViewController.h"

#include "SettingsTestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewRenderer.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using SettingsAppInfoTest = SettingsScreenTest;

// Starts from the open settings list. The tap is an EXPECT, so a failed one is reported and the
// run goes on; the cast then gives null when another screen is on top, which is why callers assert
// the result. The settle step comes in as a function because this free function has no access to
// the fixture's own.
std::shared_ptr<CRVNSettingsAppInfoViewController> openAppInfo(ui::TestDriver& driver, const std::shared_ptr<CRVNSettingsViewController>& settings,
    const std::function<void()>& settle)
{
    EXPECT_TRUE(driver.tapViewWithText("App Info")) << driver.lastError();
    settle();
    return std::dynamic_pointer_cast<CRVNSettingsAppInfoViewController>(settings->topViewController());
}

TEST_F(SettingsAppInfoTest, TheScreenShowsTheChannelVersionPublisherCopyrightAndSiteAndReportsItsPage)
{
    open(fnd::UserInterfaceIdiom::Phone);
    // Recording starts with this object. Built after open() and before the tap, it lets the checks
    // below expect exactly one screen code and one page event.
    SettingsTracking tracking;
    auto appInfo = openAppInfo(driver, settings, [this] { settle(); });
    ASSERT_TRUE(appInfo);
    EXPECT_EQ(appInfo->navigationItem().title(), "APP INFO");
    const auto& view = *appInfo->infoController()->settingsAppInfoView();
    // Read from the running bundle, so a new version number needs no change here. The optional is
    // asserted before the table dereferences it.
    const auto version = fnd::Bundle::mainBundle().shortVersionString();
    ASSERT_TRUE(version);
    // One row per line of the screen, top to bottom: the channel name is dark, the next three are
    // grey, and the site address has the link colour.
    const struct {
        const std::shared_ptr<ui::Label>& label;
        std::string text;
        gfx::Color colour;
    } lines[] = {
        { view.headerLabel(), "QUILLMERE", gfx::Color::rgb255(37, 37, 37) },
        { view.versionLabel(), "VERSION " + *version, gfx::Color::rgb255(153, 153, 153) },
        { view.publisherLabel(), "Published by Quillmere", gfx::Color::rgb255(153, 153, 153) },
        { view.copyrightLabel(), std::string(CRVNSettingsAppInfoView::kCopyrightText), gfx::Color::rgb255(153, 153, 153) },
        { view.urlLabel(), server.url("/site"), gfx::Color::rgb255(9, 183, 194) },
    };
    // Each label is as wide as the block and centres its text, so lines of different lengths share
    // one middle axis.
    for (const auto& line : lines) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(line.label->text(), line.text);
        EXPECT_EQ(line.label->textColor(), line.colour);
        EXPECT_EQ(line.label->textAlignment(), gfx::TextAlignment::Center);
        EXPECT_EQ(line.label->frame().width(), view.appinfoView()->frame().width());
    }
    // The block spans the screen's width, centred vertically; the lines stack with their gaps.
    EXPECT_EQ(view.appinfoView()->frame().width(), 375);
    // Half a point of slack allows for a centre that falls between whole points.
    EXPECT_NEAR(view.appinfoView()->frame().center().y, view.bounds().height() / 2, 0.5);
    EXPECT_NEAR(view.versionLabel()->frame().minY() - view.headerLabel()->frame().maxY(), 4, 0.01);
    EXPECT_NEAR(view.publisherLabel()->frame().minY() - view.versionLabel()->frame().maxY(), 80, 0.01);
    EXPECT_NEAR(view.copyrightLabel()->frame().minY() - view.publisherLabel()->frame().maxY(), 4, 0.01);
    EXPECT_NEAR(view.urlLabel()->frame().minY() - view.copyrightLabel()->frame().maxY(), 4, 0.01);
    // The last line ends exactly at the block's lower edge. Padding below it would shift the
    // visible text off the vertical centre checked above.
    EXPECT_NEAR(view.urlLabel()->frame().maxY(), view.appinfoView()->bounds().height(), 0.01);

    EXPECT_EQ(tracking.screens, std::vector<int> { 13 });
    const auto events = tracking.pageEvents();
    // Asserted, because the lines below index the first event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event_type"], "page_view");
    // The expected name comes from the tracker's own function, so this checks the page key
    // "appInfo"; the section levels below are spelled out in full.
    EXPECT_EQ(events[0]["page_name"], QMTelemetryTracker::pageNameForGenericPage(std::string("appInfo")));
    EXPECT_EQ(events[0]["site_section_level2"], "crv:settings");
    EXPECT_EQ(events[0]["site_section_level3"], "crv:settings:appInfo");
    const auto states = SettingsTracking::webPageStates();
    // Other states may be in the list, so just those naming this page are counted: one visit, one
    // state.
    EXPECT_EQ(std::count_if(states.begin(), states.end(), [](const std::string& s) { return s.find("appInfo") != std::string::npos; }), 1);
    EXPECT_TRUE(SettingsTracking::productPageViews().empty());
}

// On a phone the link pushes the site titled "QUILLMERE", which reports only its screen code 0;
// back pops it, back again pops the app information.
TEST_F(SettingsAppInfoTest, OnAPhoneTheSiteLinkPushesTheSiteAndBackComesBackStepByStep)
{
    open(fnd::UserInterfaceIdiom::Phone);
    auto appInfo = openAppInfo(driver, settings, [this] { settle(); });
    ASSERT_TRUE(appInfo);
    // Built after the app information has opened, so that screen's code 13 is left out and the 0
    // belongs to the site alone.
    SettingsTracking tracking;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("app-info-site-link")) << driver.lastError();
    settle();
    auto site = std::dynamic_pointer_cast<CRVNSettingsWebviewViewController>(settings->topViewController());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->url(), server.url("/site"));
    EXPECT_EQ(site->navTitle(), "QUILLMERE");
    EXPECT_EQ(tracking.screens, std::vector<int> { 0 });
    EXPECT_TRUE(tracking.pageEvents().empty());

    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
    settle();
    // Compares the pointers: back must uncover the same controller that was opened, not a new one.
    EXPECT_EQ(settings->topViewController(), appInfo);
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
    settle();
    EXPECT_EQ(settings->topViewController(), settings->overviewViewController());
}

// On a tablet with an owner the site goes beside the list, and leaving the app information clears
// it first. Without an owner the site is pushed as on a phone.
TEST_F(SettingsAppInfoTest, OnATabletTheSiteGoesBesideTheListAndLeavingClearsItFirst)
{
    open(fnd::UserInterfaceIdiom::Pad, std::make_shared<RecordingOwner>());
    auto appInfo = openAppInfo(driver, settings, [this] { settle(); });
    ASSERT_TRUE(appInfo);
    // Opening the app information has already asked the owner once to clear its side, so later
    // checks build on this first entry.
    EXPECT_EQ(owner->calls, std::vector<std::string> { "dismissal" });
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("app-info-site-link")) << driver.lastError();
    settle();
    // The site went to the owner, so the settings stack must not have grown.
    EXPECT_EQ(settings->topViewController(), appInfo);
    EXPECT_EQ(owner->calls, (std::vector<std::string> { "dismissal", "details" }));
    auto site = std::dynamic_pointer_cast<CRVNSettingsWebviewViewController>(owner->pages.back());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->navTitle(), "QUILLMERE");

    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("settings-back")) << driver.lastError();
    // Checked before settle(): the clearing belongs to the tap itself, not to the end of the pop.
    // The last entry was "details" until now, so this is a new call.
    EXPECT_EQ(owner->calls.back(), "dismissal");
    settle();
    EXPECT_EQ(settings->topViewController(), settings->overviewViewController());

    // Opened a second time without an owner, to take the other branch on the same kind of device.
    open(fnd::UserInterfaceIdiom::Pad);
    ASSERT_TRUE(openAppInfo(driver, settings, [this] { settle(); }));
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("app-info-site-link")) << driver.lastError();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNSettingsWebviewViewController>(settings->topViewController()));
}

} // namespace

namespace {

using namespace settingstest;

// The overview signed out and the app information, as a phone draws them.
TEST_F(SettingsScreenTest, SnapshotsOfTheOverviewAndTheAppInformationOnAPhone)
{
    // The app information draws this address, so a fixed one keeps the picture independent of the
    // test server's address.
    CRVNConfiguration::sharedConfiguration().setChannelSiteURL("http://127.0.0.1:8708");
    open(fnd::UserInterfaceIdiom::Phone);
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/settings/snapshots/settings-overview-phone.png");
    ASSERT_TRUE(driver.tapViewWithText("App Info")) << driver.lastError();
    settle();
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), "tests/settings/snapshots/settings-app-info-phone.png");
}

} // namespace
