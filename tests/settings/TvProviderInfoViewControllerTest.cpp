// The TV-provider settings page: the verification sentence of each sign-in mode, the waiting state,
// the logo and name from the signed-in provider's item or the stored defaults, the page views, and
// its look on a phone and a tablet once signed in with Harbourline through the local TV-provider
// service.
#include "settings/TvProviderInfoViewController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/XmlDictionaryParser.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "support/SnapshotTesting.h"
#include "support/TestHttpServer.h"
#include "SettingsTestSupport.h"
#include "tools/local_services/LocalServices.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// Turns distributor XML into the model that CRVNAuth looks providers up in; used for the inline
// list and for the local service's reply. The EXPECT does not stop the test, so a reply that
// failed to parse gives null here instead of having its value read.
std::shared_ptr<CRVNDistributorsModel> parsedProviderList(const std::string& xml)
{
    auto reply = net::XmlDictionaryParser::parse(xml);
    EXPECT_TRUE(reply.ok());
    CRVNDistributorsParser parser;
    return reply.ok() ? parser.parseDistributors(reply.value()) : nullptr;
}

// The sentence comes from a static function of two flags and a name, so no page, sign-in or run
// loop is needed.
TEST(TvProviderInfoViewControllerTest, TheSentenceFollowsTheSignInModeAndNamesTheProviderWhenItHasAName)
{
    // With both flags set, the home network sentence wins, as the second row shows. A missing name
    // and an empty one read the same: the "with" part is dropped. The two cable sentences leave
    // out "automatically" and end without a full stop, and the comparison is exact.
    const struct {
        bool hba, sso;
        std::optional<std::string> name;
        const char* sentence;
    } cases[] = {
        { true, false, "Harbourline Cable", "You have been automatically verified with Harbourline Cable through your home network." },
        { true, true, std::nullopt, "You have been automatically verified through your home network." },
        { false, true, "X", "You have been automatically verified with X through Single Sign-On." },
        { false, true, "", "You have been automatically verified through Single Sign-On." },
        { false, false, "", "You have been verified through your cable subscription" },
        { false, false, "Ridgeline Fiber", "You have been verified with Ridgeline Fiber through your cable subscription" },
    };
    for (const auto& one : cases)
        EXPECT_EQ(TvProviderInfoViewController::messageForSignIn(one.hba, one.sso, one.name), one.sentence);
}

class TvProviderPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settingstest::useTheLocalOptOutPage();
        ui::AnimationEngine::shared().reset();
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        // The telemetry queue belongs to the whole process and is not emptied here. Its present
        // length marks where this test's events begin.
        firstTelemetryEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        // Logo requests get a reply that is no picture, so these tests compare the address asked
        // for and not the image shown.
        server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::text("not a picture", "image/png"); });
        auth = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
        // Riverline has a selector and a main thumbnail, so a test can see which one the page
        // picks. Brightwave_SSO has none. The list is put together at run time because the
        // server's address is not known earlier.
        auth->setDistributorsModel(parsedProviderList("<distributors>"
                                                      "<distributor id=\"Riverline\" fwid=\"11\" tier=\"1\"><name>Riverline Cable</name><thumbnails>"
                                                      "<thumbnail type=\"selector\">"
            + server.url("/river-selector.png")
            + "</thumbnail>"
              "<thumbnail type=\"main\">"
            + server.url("/river-main.png")
            + "</thumbnail></thumbnails></distributor>"
              "<distributor id=\"Brightwave_SSO\" fwid=\"12\" tier=\"0\"><name>Brightwave</name></distributor>"
              "</distributors>"));
    }
    void TearDown() override
    {
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        ui::AnimationEngine::shared().reset();
    }

    static void selectProvider(std::optional<std::string> id, bool neverAnswers = false)
    {
        sdk::ProviderAuthenticationStandInAnswers answers;
        answers.authenticated = true;
        if (id)
            answers.selectedProvider = sdk::ProviderRecord { *id, std::nullopt };
        answers.neverAnswers = neverAnswers;
        sdk::ProviderAuthenticationClient::setStandInAnswers(answers);
    }

    // Loads the view without a window or navigation controller. That is enough to start the
    // provider request, and it leaves the appearance calls to the test that counts page views.
    std::shared_ptr<TvProviderInfoViewController> openPage()
    {
        auto page = std::make_shared<TvProviderInfoViewController>(auth);
        page->loadViewIfNeeded();
        return page;
    }

    // The page's telemetry events since the test began: (event type, page name).
    std::vector<std::pair<std::string, std::string>> pageEvents() const
    {
        std::vector<std::pair<std::string, std::string>> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstTelemetryEvent; i < queue.size(); ++i) {
            // The event's fields sit one level down, under the first key of the dictionary, so
            // that entry's value is copied out and read.
            const auto event = queue[i]->toMutableDictionary().begin().value();
            // Events without a page name fall back to an empty string and are skipped, as are
            // those of other pages.
            if (event.value("page_name", "") == QMTelemetryTracker::pageNameForGenericPage("tvprovider"))
                events.emplace_back(event.value("event_type", ""), event.value("page_name", ""));
        }
        return events;
    }

    // Destroyed in reverse order, so the sign-in object goes before the server and the run loop it
    // works with.
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<CRVNAuth> auth;
    size_t firstTelemetryEvent = 0;
};

TEST_F(TvProviderPageTest, ThePageWaitsForTheSignInServiceAndAPageThatWentAwayGetsNothing)
{
    selectProvider("Riverline", /*neverAnswers=*/true);
    auto page = openPage();
    EXPECT_TRUE(page->activityIndicator()->isAnimating());
    EXPECT_EQ(page->providerMessage()->text(), "");
    EXPECT_TRUE(page->checkImageView()->isHidden());
    EXPECT_EQ(page->navigationItem().title(), "TV PROVIDER");
    // A whole minute without an answer changes nothing: the page keeps waiting and does not give
    // up after some time.
    loop.runFor(60);
    EXPECT_TRUE(page->activityIndicator()->isAnimating());
    EXPECT_TRUE(page->checkImageView()->isHidden());

    // The answer comes after the page has gone.
    selectProvider("Riverline");
    // The weak pointer shows that the unanswered request does not keep the page alive. If its
    // callback held the page strongly, the pointer would not have expired after the reset.
    std::weak_ptr<TvProviderInfoViewController> gone = page;
    page.reset();
    EXPECT_TRUE(gone.expired());
    bool answered = false;
    // The test asks for the provider itself, which gives the loop a definite point to run to after
    // the page is gone. Any callback still meant for the page has to cope with its absence.
    auth->getSelectedProviderUsingBlock([&](const auto&, const auto&) { answered = true; });
    ASSERT_TRUE(loop.runUntil([&] { return answered; }));
}

TEST_F(TvProviderPageTest, TheProvidersItemGivesLogoAndNameAndTheCheckMarkFadesIn)
{
    selectProvider("Riverline");
    // The sign-in mode must be set before the page opens, since the sentence is built from it when
    // the provider arrives.
    auth->setSignedInWithHBA(true);
    auto page = openPage();
    // The indicator stops when the page is updated, so this waits for the answer without guessing
    // how long it takes.
    ASSERT_TRUE(loop.runUntil([&] { return !page->activityIndicator()->isAnimating(); }));
    EXPECT_FALSE(page->checkImageView()->isHidden());
    EXPECT_TRUE(page->checkImageView()->image());
    // Reads the alpha as shown during the animation. The mark is already unhidden and has its
    // image, but the fade still starts from 0.
    EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*page->checkImageView()), 0);
    loop.runFor(0.25);
    EXPECT_GT(ui::ViewAnimation::presentationAlpha(*page->checkImageView()), 0);
    EXPECT_LT(ui::ViewAnimation::presentationAlpha(*page->checkImageView()), 1);
    // 0.25 + 0.26 = 0.51 seconds in all. The fade is still under way at 0.25 and must be over by
    // 0.51.
    loop.runFor(0.26);
    EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*page->checkImageView()), 1);

    const auto message = page->providerMessage()->attributedText();
    EXPECT_EQ(message.string(), "You have been automatically verified with Riverline Cable through your home network.");
    // The attributes are read at the first character, where the paragraph style and font of the
    // sentence begin.
    const auto attributes = message.attributesAtIndex(0);
    ASSERT_TRUE(attributes.paragraphStyle);
    EXPECT_EQ(attributes.paragraphStyle->paragraphSpacing, 10);
    EXPECT_EQ(attributes.paragraphStyle->lineSpacing, 10);
    EXPECT_EQ(attributes.paragraphStyle->alignment, gfx::TextAlignment::Center);
    EXPECT_EQ(attributes.font, page->providerMessage()->font());
    // Riverline offers two thumbnails, and the page must ask for the selector one. The
    // downloader's record of the address is compared, since the server sends no real picture.
    EXPECT_EQ(crvn_image_view::downloadURL(*page->providerImageView()), fnd::URL::parse(server.url("/river-selector.png")));
}

// The stored defaults stand in only when there is no item.
TEST_F(TvProviderPageTest, TheDefaultsGiveLogoAndNameOnlyWithoutAnItem)
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // The stored name differs from the item's, so the sentence shows which of the two was used.
    defaults.setObject("Stored Cable", kHBADistributorNameKey);
    auto withoutLogo = std::make_shared<CRVNDistributorsDistributorItem>();
    withoutLogo->setName("Brightwave");
    // An item rules out the defaults altogether: in the first row the stored logo is set, yet no
    // logo is expected, and the name is Brightwave. Without an item both come from the defaults,
    // and an empty stored logo counts as none.
    const struct {
        const char* label;
        std::shared_ptr<const CRVNDistributorsDistributorItem> item;
        bool sso;
        std::string storedLogo;
        std::optional<std::string> expectedLogo;
        const char* sentence;
    } cases[] = {
        { "item without a logo", withoutLogo, true, server.url("/stored.png"), std::nullopt,
            "You have been automatically verified with Brightwave through Single Sign-On." },
        { "no item", nullptr, false, server.url("/stored.png"), server.url("/stored.png"),
            "You have been verified with Stored Cable through your cable subscription" },
        { "no item, empty logo", nullptr, false, "", std::nullopt, "You have been verified with Stored Cable through your cable subscription" },
    };
    // The sign-in service stays silent, so nothing but the direct call to updateViewForDistributor
    // can change the page.
    selectProvider(std::nullopt, /*neverAnswers=*/true);
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        auth->setSignedInWithSSO(one.sso);
        defaults.setObject(one.storedLogo, kHBADistributorThumbnailKey);
        auto page = openPage();
        // Puts a picture in place first. Without it the check for an empty image view would pass
        // even if the page never cleared the old logo.
        page->providerImageView()->setImage(gfx::Image::imageNamed("ui-icon-check"));
        page->updateViewForDistributor(one.item);
        EXPECT_FALSE(page->activityIndicator()->isAnimating());
        EXPECT_EQ(page->providerMessage()->attributedText().string(), one.sentence);
        const auto wanted = crvn_image_view::downloadURL(*page->providerImageView());
        EXPECT_EQ(wanted ? std::optional(wanted->absoluteString()) : std::nullopt, one.expectedLogo);
        // Checked only where no logo is expected. In the other row a download has been asked for,
        // and the address above is what counts.
        if (!one.expectedLogo) {
            EXPECT_FALSE(page->providerImageView()->image());
        }
    }
}

// Pushes the real page in a window, so the appearance calls come from the navigation controller,
// apart from one made by hand.
TEST_F(TvProviderPageTest, EachAppearanceSendsAPageViewAndLeavingSendsNoPageExitAndBackPops)
{
    selectProvider("Riverline");
    auto root = std::make_shared<ui::ViewController>();
    auto navigation = ui::NavigationController::create(root);
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto page = std::make_shared<TvProviderInfoViewController>(auth);
    navigation->pushViewController(page, false);
    loop.runFor(1);
    // A second appearance without leaving the page, to show that page views are counted by
    // appearance and not once for each page object.
    page->viewDidAppear(false);
    navigation->popViewControllerAnimated(false);
    loop.runFor(1);
    const std::pair<std::string, std::string> view { "page_view", QMTelemetryTracker::pageNameForGenericPage("tvprovider") };
    // The whole list is compared, so an exit event sent under this page's name when it was popped
    // would make a third entry and fail.
    EXPECT_EQ(pageEvents(), (std::vector { view, view }));

    // The same page object goes back on the stack. The bar's look and the back button are checked
    // on this second visit.
    navigation->pushViewController(page, false);
    loop.runFor(1);
    auto bar = navigation->navigationBar();
    ASSERT_TRUE(bar->titleTextAttributes().font);
    EXPECT_EQ(bar->titleTextAttributes().font->pointSize(), 30);
    EXPECT_EQ(bar->barTintColor(), gfx::Color::whiteColor());
    ASSERT_EQ(page->navigationItem().leftBarButtonItems().size(), 2u);
    // Calls the button's action directly, then gives the pop time to finish before the top screen
    // is read.
    page->backButtonClicked();
    loop.runFor(1);
    EXPECT_EQ(navigation->topViewController(), root);
}

// Signed in with Harbourline through the local TV-provider service: the viewer's internet provider,
// so the sign-in is home-based; the logo comes from the local image service.
class TvProviderSnapshotTest : public ::testing::TestWithParam<fnd::UserInterfaceIdiom> {
protected:
    void SetUp() override { settingstest::useTheLocalOptOutPage(); }
    void TearDown() override
    {
        // The current device is shared by the process, so a tablet run has to put the phone
        // setting back for the tests that follow.
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
    }
    fnd::testing::ManualRunLoop loop;
};

TEST_P(TvProviderSnapshotTest, ThePageOfAViewerSignedInWithHarbourlineMatchesItsReference)
{
    const bool tablet = GetParam() == fnd::UserInterfaceIdiom::Pad;
    // Set before the page is made, so that the page is built for the device whose reference it is
    // compared with.
    fnd::Device::currentDevice().setUserInterfaceIdiom(GetParam());
    qmlocal::LocalServicesOptions options;
    options.tvProviderSignedIn = "Harbourline";
    auto started = qmlocal::LocalServices::start(options);
    ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
    // The test now owns the running services and must keep them to its end, as sign-in, provider
    // list and logo are all fetched from them.
    auto services = std::move(started).value();
    const std::string origin = services->origin(qmlocal::Service::TVProvider);
    // The origin is captured by value, so the factory does not depend on the local variable.
    auto auth = CRVNAuth::create([origin](std::weak_ptr<sdk::ProviderAuthenticationDelegate> delegate) {
        return sdk::ProviderAuthenticationClient::createServiceBacked(std::move(delegate), { origin, "DEVICE-1" });
    });
    auth->setRequestorKeystoreLoader([keystore = services->requestorKeystore()] { return CRVNAuth::RequestorKeystore { keystore, "" }; });

    httplib::Client videoPlatform("127.0.0.1", services->port(qmlocal::Service::VideoPlatform));
    auto list = videoPlatform.Get("/watch/apis/partners/v1/distributors/crvn/1");
    ASSERT_TRUE(list && list->status == 200);
    // The provider list comes over HTTP from the local video platform and goes through the same
    // parser as the inline list. It is in place before the sign-in status is asked for, so the
    // provider's item can be found when the page wants its name and logo.
    auth->setDistributorsModel(parsedProviderList(list->body));

    std::optional<CRVNAuthStatus> status;
    auth->getAuthenticationStatus([&](CRVNAuthStatus given) { status = given; });
    // The status arrives through a callback, so the loop runs until the optional is filled. A
    // status other than Authenticated ends the test here, before any page is made.
    ASSERT_TRUE(loop.runUntil([&] { return status.has_value(); }));
    ASSERT_EQ(status, CRVNAuthStatus::Authenticated);
    // Waited for separately from the status. If the page opened before this flag was set, it would
    // show another sentence than the home network one.
    ASSERT_TRUE(loop.runUntil([&] { return auth->signedInWithHBA(); }));

    const gfx::Rect screen = tablet ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
    auto window = ui::Window::create(screen);
    auto page = std::make_shared<TvProviderInfoViewController>(auth);
    window->setRootViewController(ui::NavigationController::create(page));
    window->makeKeyAndVisible();
    // The image view may not exist until the page's view has loaded, hence the null check first.
    // The snapshot needs the real logo, so the wait is for the downloaded image and not just for
    // the sentence.
    ASSERT_TRUE(loop.runUntil([&] { return page->providerImageView() && page->providerImageView()->image(); }));
    // Lets the check mark's fade end, which takes about half a second at most, so the snapshot
    // does not catch it half transparent.
    loop.runFor(1);
    // Checked before the picture, so that a wrong sentence is reported as text and not only as
    // differing pixels.
    EXPECT_EQ(page->providerMessage()->attributedText().string(),
        "You have been automatically verified with Harbourline Cable through your home network.");
    window->layoutIfNeeded();
    // Draws the whole window, bar included, at scale 1, so the image has the size of the screen
    // rectangle: 1024 by 768 or 375 by 667.
    auto image = ui::ViewRenderer::imageOfView(*window, 1);
    ASSERT_TRUE(image);
    qmtest::expectMatchesReferenceSnapshot(*image, tablet ? "tests/settings/snapshots/tv-provider-tablet.png" : "tests/settings/snapshots/tv-provider-phone.png");
}

// Runs the snapshot test once for each device. The lambda gives the runs the readable suffixes
// Tablet and Phone in place of numbers.
INSTANTIATE_TEST_SUITE_P(Devices, TvProviderSnapshotTest, ::testing::Values(fnd::UserInterfaceIdiom::Phone, fnd::UserInterfaceIdiom::Pad),
    [](const auto& info) { return info.param == fnd::UserInterfaceIdiom::Pad ? std::string("Tablet") : std::string("Phone"); });

} // namespace
