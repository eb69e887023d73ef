// The display ads against the local ad server on the manual clock: the ad view's one request for
// its section once a show value is known, the sponsor row that fades in with its ad, and the show
// page's strip that opens once its ad has loaded and its owner has asked, in either order.
#include "config/CRVNConfiguration.h"
#include "ConfigurationOnDevice.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "playback/CRVNFreeWheelAdView.h"
#include "playback/CRVNShowSponsorView.h"
#include "playback/CRVNSponsorView.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"
#include "show/CRVNShowViewController.h"
#include "support/TestHttpServer.h"
#include "tools/local_services/LocalServices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One type takes both delegate roles, so the bare ad view and the show page's strip can be watched
// the same way. Plain counters are used rather than flags, so a callback that comes twice shows as
// 2 and fails a check for 1.
class CountingAdDelegate : public CRVNFreeWheelAdViewDelegate, public CRVNShowSponsorViewDelegate {
public:
    void adLoadedForAdView(CRVNFreeWheelAdView&) override { ++adsLoaded; }
    void sponsorButtonClicked() override {}
    void sponsorLoaded() override { ++sponsorsLoaded; }
    int adsLoaded = 0;
    int sponsorsLoaded = 0;
};

class SponsorAdViewsTest : public ::testing::Test {
protected:
    // The ad manager, the device and the recorder are shared by the whole test program, so each
    // test starts by putting them into a known state. If the local services fail to start, the
    // ASSERT leaves this method early and the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        // The show section is the phone's.
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        phoneConfiguration.emplace(/*tablet=*/false);
        ui::AnimationEngine::shared().reset();
        sdk::SdkCallRecorder::shared().clear();
        auto started = qmlocal::LocalServices::start({});
        ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
        services = std::move(started).value();
        // Read before useAdServer overwrites it, because TearDown restores the address from this
        // copy.
        configuredAdServer = wrapper().adManager()->serverURL();
        useAdServer(services->origin(qmlocal::Service::Ads));
        wrapper().resetFreeWheelSection();
    }
    void TearDown() override
    {
        // The shared wrapper goes back to its state at launch: no show value, no display section,
        // and the configured ad server instead of the local services that go with this test.
        wrapper().resetFreeWheelSection();
        wrapper().setCurrentSectionId(std::nullopt);
        // Still empty when SetUp stopped before it had read the address; there is then nothing to
        // put back.
        if (configuredAdServer)
            useAdServer(*configuredAdServer);
        ui::AnimationEngine::shared().reset();
        phoneConfiguration.reset();
    }

    static CRVNFreeWheelAdManager& wrapper() { return CRVNFreeWheelAdManager::sharedManager(); }
    // Has to come before the view under test sends its request, which happens as soon as the view
    // and a show value are both there.
    static void useAdServer(const std::string& origin) { wrapper().adManager()->setServerURL(origin); }

    // Runs until the context's request has completed (the reply read, or the exchange failed).
    void runUntilCompleted(const std::shared_ptr<sdk::AdContext>& context)
    {
        // A failed ASSERT returns from this helper but not from the test, so callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(context);
        bool completed = false;
        // Filtered by the context, so another request's completion does not end the wait. A
        // completion posted before this line would be missed, so call the helper before running
        // the loop for the request.
        auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(sdk::kAdRequestCompleteNotification, context.get(),
            [&](const fnd::Notification&) { completed = true; });
        ASSERT_TRUE(loop.runUntil([&] { return completed; }));
        // Gives anything that follows the completion a second to happen, so that a caller's check
        // that the view stayed hidden means something.
        loop.runFor(1);
    }
    // Counts the requests sent through the ad service since SetUp cleared the recorder. The
    // service's other recorded calls add 0, because the comparison is summed as 0 or 1.
    static int submits()
    {
        int count = 0;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::kAdDecisioningService))
            count += call.call == "submitRequest";
        return count;
    }

    // Time passes for the views only while a test runs this loop. It is declared before the
    // services, so it is destroyed after them.
    fnd::testing::ManualRunLoop loop;
    std::unique_ptr<qmlocal::LocalServices> services;
    std::optional<std::string> configuredAdServer;
    std::optional<ConfigurationOnDevice> phoneConfiguration;
};

TEST_F(SponsorAdViewsTest, TheGivenUpShowValueFillsThePhonesShowSectionAndTheSlotIsShownAtTheViewsSize)
{
    // The value is there before the view, so create() sends the request itself and its contents
    // can be checked below without running the loop.
    wrapper().setFreeWheelCShow(std::string(kFreeWheelCShowGivenUp));
    auto delegate = std::make_shared<CountingAdDelegate>();
    auto ad = CRVNFreeWheelAdView::create(CRVNConfiguration::sharedConfiguration().freeWheelSectionIdShow(), 124, 28);
    // Setting the delegate after the request has gone out is early enough, since the reply is
    // handled while the loop runs.
    ad->setDelegate(delegate);
    EXPECT_TRUE(ad->isHidden());
    EXPECT_EQ(ad->sectionId(), "watchapp_iphone_-1");
    EXPECT_EQ(wrapper().currentSectionId(), "watchapp_iphone_-1");
    ASSERT_TRUE(ad->adContext());
    const auto request = ad->adContext()->requestDescription();
    EXPECT_EQ(request["site_section"]["id"], "watchapp_iphone_-1");
    ASSERT_EQ(request["non_temporal_slots"].size(), 1u);
    const auto& slot = request["non_temporal_slots"][0];
    EXPECT_EQ(slot["custom_id"], "kNonTemporalSlotId");
    EXPECT_EQ(slot["width"], 124);
    EXPECT_EQ(slot["height"], 28);
    EXPECT_EQ(slot["accept_companion"], false);
    EXPECT_EQ(slot["initial_ad_option"], 0);
    // back() is the latest call to the ad service, so this also expects nothing to have been
    // called on it after the submit.
    EXPECT_EQ(sdk::SdkCallRecorder::shared().callsTo(sdk::kAdDecisioningService).back().arguments["timeout"], 5.0);

    ASSERT_TRUE(loop.runUntil([&] { return delegate->adsLoaded == 1; }));
    EXPECT_FALSE(ad->isHidden());
    ASSERT_EQ(ad->subviews().size(), 1u);
    EXPECT_EQ(ad->subviews()[0]->frame(), (gfx::Rect { 0, 0, 124, 28 }));
    // The load is reported before the image is in place, hence a second wait. The size check above
    // makes indexing the first subview valid here.
    ASSERT_TRUE(loop.runUntil([&] { return !ad->subviews()[0]->subviews().empty(); })); // the sponsor's image
}

// A section without the tag waits for the show value too; another context's reply, an empty value
// and any value after the first change nothing.
TEST_F(SponsorAdViewsTest, TheViewWaitsForANonEmptyShowValueAndRequestsOnce)
{
    auto delegate = std::make_shared<CountingAdDelegate>();
    auto ad = CRVNFreeWheelAdView::create("crv_iphoneapp_schedule", 124, 28);
    ad->setDelegate(delegate);
    // No show value has been set, so creating the view sends nothing, although this section id has
    // no tag to fill.
    EXPECT_FALSE(ad->adContext());

    // The player's video-ad request completes first.
    wrapper().setFreeWheelCShowUnavailable(true);
    auto video = wrapper().generateVideoAdContextWithSectionId(std::string("crv_iphoneapp_fepplayer"), "1");
    bool videoCompleted = false;
    // Waits for the video context's own completion, the notification that the display view must
    // not take for its own.
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(sdk::kAdRequestCompleteNotification, video.get(),
        [&](const fnd::Notification&) { videoCompleted = true; });
    video->submitRequest(5);
    ASSERT_TRUE(loop.runUntil([&] { return videoCompleted; }));
    wrapper().setFreeWheelCShow("");
    // Six seconds is longer than the five-second timeout the display request carries, so a request
    // sent by mistake would have shown up by now.
    loop.runFor(6);
    EXPECT_EQ(submits(), 1); // the video's
    EXPECT_TRUE(ad->isHidden());
    EXPECT_EQ(delegate->adsLoaded, 0);

    // The first value that is not empty sends the request within this call, so the context is
    // there on the next line. The id has no tag and stays as it was given.
    wrapper().setFreeWheelCShow("QMS100");
    ASSERT_TRUE(ad->adContext());
    EXPECT_EQ(ad->sectionId(), "crv_iphoneapp_schedule");
    EXPECT_EQ(wrapper().currentSectionId(), "crv_iphoneapp_schedule");
    ASSERT_TRUE(loop.runUntil([&] { return delegate->adsLoaded == 1; }));

    wrapper().setFreeWheelCShow("QMS200");
    loop.runFor(6);
    // The video's request and the view's one make 2; a third would mean that the later value had
    // set off another.
    EXPECT_EQ(submits(), 2);
    EXPECT_EQ(ad->subviews().size(), 1u);
    EXPECT_EQ(delegate->adsLoaded, 1);
    EXPECT_EQ(wrapper().currentSectionId(), "crv_iphoneapp_schedule");
}

TEST_F(SponsorAdViewsTest, AFailedRequestOrAReplyWithoutTheSlotLeavesTheViewHidden)
{
    qmtest::TestHttpServer server;
    // The path given to useAdServer is put before /ad/request, so one server can give two answers:
    // /down fails with a 503, and /empty succeeds with no slots.
    server.reply("POST", "/down/ad/request", qmtest::TestHttpReply::json({ { "error", "down" } }, 503));
    server.reply("POST", "/empty/ad/request", qmtest::TestHttpReply::json({ { "transaction_id", "t-1" }, { "slots", nlohmann::json::array() } }));
    wrapper().setFreeWheelCShow("QMS100");
    for (const char* path : { "/down", "/empty" }) {
        SCOPED_TRACE(path);
        // The address changes before the view is created, because the show value is already set
        // and create() sends the request at once.
        useAdServer(server.url(path));
        auto delegate = std::make_shared<CountingAdDelegate>();
        auto ad = CRVNFreeWheelAdView::create("watchapp_iphone_%TAG%", 124, 28);
        ad->setDelegate(delegate);
        // The delegate is never called in these cases, so the wait is for the request's completion
        // instead.
        ASSERT_NO_FATAL_FAILURE(runUntilCompleted(ad->adContext()));
        EXPECT_TRUE(ad->isHidden());
        EXPECT_TRUE(ad->subviews().empty());
        EXPECT_EQ(delegate->adsLoaded, 0);
    }
    // One request for each of the two paths, so a failure is not followed by another try.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(SponsorAdViewsTest, TheSponsorRowShowsItsCaptionBesideTheAdAndFadesInWhenTheAdHasLoaded)
{
    wrapper().setFreeWheelCShow("QMS100");
    const auto font = gfx::Font::systemFontOfSize(11);
    // The fractional size shows two uses of the same numbers: the ad is requested at whole points,
    // cut down and not rounded (124.6 becomes 124, not 125), while the layout below keeps about
    // 124.6 by 28.4.
    auto row = CRVNSponsorView::create("Presented by", "crv_iphoneapp_schedule", font, { 124.6, 28.4 }, gfx::Color::whiteColor(), 6);
    EXPECT_TRUE(row->isHidden());
    EXPECT_EQ(row->sponsorLabel()->text(), "PRESENTED BY");
    EXPECT_NEAR(row->sponsorLabel()->alpha(), 0.7, 1e-6);
    EXPECT_EQ(row->sponsorView()->width(), 124u);
    EXPECT_EQ(row->sponsorView()->height(), 28u);

    auto container = ui::View::create({ 0, 0, 375, 100 });
    container->addSubview(row);
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Pins the right edge alone, so the row's width has to come from its own contents: the
    // caption, the gap of 6 and the ad.
    container->addConstraint(ui::LayoutConstraint::constraintWithItem(row, ui::LayoutAttribute::Right, ui::LayoutRelation::Equal, container,
        ui::LayoutAttribute::Right, 1, 0));
    container->layoutIfNeeded();
    const auto label = row->sponsorLabel()->frame();
    const auto ad = row->sponsorView()->frame();
    EXPECT_EQ(row->frame().maxX(), 375);
    EXPECT_NEAR(ad.width(), 124.6, 0.5); // laid out on whole pixels
    EXPECT_NEAR(ad.height(), 28.4, 0.5);
    EXPECT_EQ(ad.maxX(), row->bounds().width());
    EXPECT_NEAR(ad.x() - label.maxX(), 6, 0.5);
    EXPECT_NEAR(label.midY(), row->bounds().height() / 2, 0.5);

    ASSERT_TRUE(loop.runUntil([&] { return !row->isHidden(); }));
    // The row stops being hidden while still fully transparent, and the fade starts from there.
    // The presentation value is what is on screen at this moment of the animation; by 0.1 + 0.11 =
    // 0.21 seconds it has reached 1.
    EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*row), 0);
    loop.runFor(0.1);
    EXPECT_GT(ui::ViewAnimation::presentationAlpha(*row), 0);
    loop.runFor(0.11);
    EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*row), 1);
}

// The strip in a page 375 points wide, pinned to its top and sides.
struct StripOnPage {
    // The vertical format leaves out the page's bottom edge, so the strip decides its own height
    // and the tests can measure how far it has opened.
    StripOnPage()
    {
        strip->setDelegate(delegate);
        strip->setTranslatesAutoresizingMaskIntoConstraints(false);
        page->addSubview(strip);
        const ui::LayoutConstraint::ViewMap views { { "strip", strip } };
        for (const char* format : { "H:|[strip]|", "V:|[strip]" })
            page->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views));
        page->layoutIfNeeded();
    }
    // Lays the page out first so that changed constraints count, then reads the height as shown in
    // mid-animation rather than the final one.
    double height() const
    {
        page->layoutIfNeeded();
        return ui::ViewAnimation::presentationFrame(*strip).height();
    }

    std::shared_ptr<ui::View> page = ui::View::create({ 0, 0, 375, 667 });
    std::shared_ptr<CRVNShowSponsorView> strip = CRVNShowSponsorView::create();
    std::shared_ptr<CountingAdDelegate> delegate = std::make_shared<CountingAdDelegate>();
};

TEST_F(SponsorAdViewsTest, TheStripOpensOnceItsAdHasLoadedAndItsOwnerHasAskedInEitherOrder)
{
    for (bool askedFirst : { true, false }) {
        SCOPED_TRACE(askedFirst ? "asked before the ad" : "asked after the ad");
        // The shared manager still holds the first round's show value. Without the reset the
        // second strip would request on creation, and its section id would no longer show the tag.
        wrapper().resetFreeWheelSection();
        StripOnPage page;
        const auto& strip = page.strip;
        EXPECT_EQ(strip->backgroundColor(), gfx::Color::rgb255(237, 237, 239));
        EXPECT_EQ(strip->sponsorLabel()->text(), "SPONSORED BY");
        EXPECT_EQ(strip->sponsorLabel()->textColor(), gfx::Color::rgb255(37, 37, 37));
        EXPECT_EQ(strip->sponsorView()->sectionId(), "watchapp_iphone_%TAG%");
        EXPECT_EQ(page.height(), 15);
        if (askedFirst)
            strip->startAnimating();
        wrapper().setFreeWheelCShow("QMS100");
        EXPECT_EQ(strip->sponsorView()->sectionId(), "watchapp_iphone_QMS100");
        // Stops as soon as the ad has loaded. If the strip was asked before, its opening starts at
        // that moment, so the timings below hold for both orders.
        ASSERT_TRUE(loop.runUntil([&] { return strip->hasLoaded(); }));
        if (!askedFirst) {
            loop.runFor(1);
            EXPECT_EQ(page.height(), 15); // loaded, but not asked yet
            strip->startAnimating();
        }
        // The constraint is already gone before the loop has run any of the opening.
        EXPECT_FALSE(strip->centerViewHeightConstraint());
        loop.runFor(0.1);
        EXPECT_GT(page.height(), 15);
        EXPECT_LT(page.height(), 51);
        // The owner hears nothing while the strip is partly open; the one report comes when the
        // full height is reached.
        EXPECT_EQ(page.delegate->sponsorsLoaded, 0);
        loop.runFor(0.11);
        // The open height is made up of the ad's top at 15, its height of 28 and 8 points below
        // it: 15 + 28 + 8 = 51.
        EXPECT_EQ(page.height(), 51);
        EXPECT_EQ(page.delegate->sponsorsLoaded, 1);
        EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*strip->sponsorLabel()), 1);
        EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*strip->sponsorView()), 1);
        const auto ad = strip->sponsorView()->convertRectToView(strip->sponsorView()->bounds(), strip.get());
        // The x is taken from the measured frame, so this compares the top and the size; the
        // horizontal place is checked by the centring below.
        EXPECT_EQ(ad, (gfx::Rect { ad.x(), 15, 124, 28 }));
        const auto label = strip->sponsorLabel()->convertRectToView(strip->sponsorLabel()->bounds(), strip.get());
        EXPECT_DOUBLE_EQ(ad.x() - label.maxX(), 5);
        EXPECT_DOUBLE_EQ((label.x() + ad.maxX()) / 2, 375.0 / 2); // centred as a pair

        strip->startAnimating(); // once open, it stays so
        loop.runFor(1);
        EXPECT_EQ(page.delegate->sponsorsLoaded, 1);
    }
}

TEST_F(SponsorAdViewsTest, AnAdThatFailsLeavesTheStripCollapsedAndSilent)
{
    qmtest::TestHttpServer server;
    server.reply("POST", "/ad/request", qmtest::TestHttpReply::json({ { "error", "down" } }, 503));
    useAdServer(server.baseURL());
    StripOnPage page;
    // Asked before the request goes out, so the failed ad is the one thing that keeps the strip
    // closed.
    page.strip->startAnimating();
    wrapper().setFreeWheelCShow("QMS100");
    ASSERT_NO_FATAL_FAILURE(runUntilCompleted(page.strip->sponsorView()->adContext()));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(page.strip->hasLoaded());
    EXPECT_EQ(page.height(), 15);
    EXPECT_EQ(page.delegate->sponsorsLoaded, 0);
}

TEST_F(SponsorAdViewsTest, ThePhoneShowPageOpensItsStripWhenItAppearsAndTheTabletPageHasNone)
{
    auto phonePage = std::make_shared<CRVNShowViewController>(std::shared_ptr<QMContent>());
    phonePage->loadViewIfNeeded();
    ASSERT_TRUE(phonePage->showSponsorView());
    EXPECT_EQ(phonePage->showSponsorView()->superview(), phonePage->view());
    // Called directly, as no window shows the page. The check is that the strip has been asked to
    // open, not that an ad has loaded.
    phonePage->viewDidAppear(false);
    EXPECT_TRUE(phonePage->showSponsorView()->canAnimate());

    // Changed before the second controller is made, so that the whole page is built for the
    // tablet.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    auto tabletPage = std::make_shared<CRVNShowViewController>(std::shared_ptr<QMContent>());
    tabletPage->loadViewIfNeeded();
    EXPECT_FALSE(tabletPage->showSponsorView());
    // The device is shared, so it goes back to the phone. The tablet check is an EXPECT, so this
    // line is reached even when that check fails.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
}

} // namespace
