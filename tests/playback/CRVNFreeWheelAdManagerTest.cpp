// The ad-service wrapper: the show value's notifications, the video context's key-values and site
// section, and the show page that sets the show value from the video information.
#include "config/CRVNConfiguration.h"
#include "config/CRVNDeploymentSettings.h"
#include "ConfigurationOnDevice.h"
#include "content/CRVNWatchService.h"
#include "content/QMShow.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "show/CRVNShowController.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace {

// The wrapper's notifications, in order.
class ShowValueNotifications {
public:
    // The null default suits a test that starts listening before its wrapper exists and so has no
    // sender to name yet.
    explicit ShowValueNotifications(const void* sender = nullptr)
    {
        for (auto name : { kFreeWheelCShowAvailable, kFreeWheelCShowUnavailable }) {
            // The callback holds the address of this object, so names are recorded in the instance
            // that subscribed and not in a copy of it.
            m_tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserverForName(name, sender, [this](const fnd::Notification& n) {
                names.push_back(n.name);
            }));
        }
    }
    std::vector<std::string> names;

private:
    // Declared after the names list and therefore destroyed before it, so the list still exists
    // while the tokens go away.
    std::vector<fnd::NotificationToken> m_tokens;
};

using Names = std::vector<std::string>;
const std::string kAvailable(kFreeWheelCShowAvailable);
const std::string kUnavailable(kFreeWheelCShowUnavailable);

std::vector<std::pair<std::string, std::string>> keyValuesOf(const sdk::AdContext& context)
{
    // A list of pairs, not a map, keeps the order of the request and any repeated key visible to
    // the comparisons.
    std::vector<std::pair<std::string, std::string>> list;
    // Kept in a local because the loop below walks a part of it, which must stay alive until the
    // loop ends.
    const auto description = context.requestDescription();
    for (const auto& entry : description["key_values"])
        list.emplace_back(entry["key"], entry["value"]);
    return list;
}

std::string sectionOf(const sdk::AdContext& context)
{
    return context.requestDescription()["site_section"]["id"];
}

TEST(CRVNFreeWheelAdManagerTest, ShowValueChangesAreAnnouncedAsTheyHappen)
{
    // Must come before the wrapper, whose construction already posts a notification.
    ShowValueNotifications seen;
    CRVNFreeWheelAdManager wrapper;
    EXPECT_EQ(seen.names, Names { kUnavailable }); // once, at creation
    // The notification and the flag are separate: creation announces "unavailable" but leaves the
    // flag false.
    EXPECT_FALSE(wrapper.freeWheelCShowUnavailable());
    EXPECT_FALSE(wrapper.freeWheelCShow());
    ASSERT_TRUE(wrapper.adManager());

    seen.names.clear();
    // An empty string counts as a value: it is announced as available and reads back as "", unlike
    // the unset optional after creation.
    wrapper.setFreeWheelCShow("");
    EXPECT_EQ(seen.names, Names { kAvailable });
    EXPECT_EQ(wrapper.freeWheelCShow(), "");

    seen.names.clear();
    wrapper.setFreeWheelCShow("QMS100");
    wrapper.setFreeWheelCShowUnavailable(true);
    EXPECT_EQ(seen.names, (Names { kAvailable, kUnavailable }));
    EXPECT_TRUE(wrapper.freeWheelCShowUnavailable());

    // As the player screens set it from the video information: no "cshowFreeWheelId", no value.
    seen.names.clear();
    wrapper.setFreeWheelCShowFromVideoInfo({ { "cshowFreeWheelId", "QMS300" }, { "videoId", "QM3001" } });
    EXPECT_EQ(wrapper.freeWheelCShow(), "QMS300");
    // Setting no value still posts "available", so a listener has to read the value itself and
    // cannot take the notification as proof that there is one.
    wrapper.setFreeWheelCShowFromVideoInfo({ { "videoId", "QM3001" } });
    EXPECT_FALSE(wrapper.freeWheelCShow());
    EXPECT_EQ(seen.names, (Names { kAvailable, kAvailable }));

    seen.names.clear();
    // Brings the wrapper back to the state it had after creation: one "unavailable" posted, no
    // value, and the flag false.
    wrapper.resetFreeWheelSection();
    EXPECT_EQ(seen.names, Names { kUnavailable }); // never "available"
    EXPECT_FALSE(wrapper.freeWheelCShow());
    EXPECT_FALSE(wrapper.freeWheelCShowUnavailable());
}

TEST(CRVNFreeWheelAdManagerTest, PhoneVideoContextCarriesTheNineKeyValuesInOrder)
{
    // The idiom, system version and distributor live in shared objects, so the test sets each one
    // it relies on before asking for the context.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    ConfigurationOnDevice phone(/*tablet=*/false);
    fnd::Device::currentDevice().setSystemVersion("11.2");
    CRVNAuth::sharedAuth().setCableProviderDistributor(nullptr); // signed out
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    CRVNFreeWheelAdManager wrapper;
    auto context = wrapper.generateVideoAdContextWithSectionId(std::nullopt, "1");

    // Whole lists are compared, so a moved, extra or missing key fails. System version 11.2
    // appears as iOS11x, with only the major number kept, and a signed-out viewer still gets the
    // _fw_ae key, with an empty value.
    const std::vector<std::pair<std::string, std::string>> expected {
        { "auth", "1" }, { "appID", "crvn" }, { "_fw_nielsen_app_id", configuration.nielsenAppId().value_or("") }, { "_fw_ae", "" },
        { "devicetype", "iphone" }, { "deviceOS", "iOS11x" }, { "mocr_plt", "plt,MBL" }, { "mocr_devgrp", "devgrp,PHN" }, { "accesslevel", "1" },
    };
    EXPECT_EQ(keyValuesOf(*context), expected);
    const auto description = context->requestDescription();
    EXPECT_EQ(description["site_section"]["fallback_id"], std::to_string(CRVNDeploymentSettings::sharedSettings().freeWheelSectionFallbackIdPhone()));
    EXPECT_EQ(description["site_section"]["id"], ""); // no show value: no section
    EXPECT_EQ(description["profile"]["player"], configuration.playerProfile());
    EXPECT_EQ(wrapper.adManager()->serverURL(), configuration.freeWheelServerURL());
}

TEST(CRVNFreeWheelAdManagerTest, TabletVideoContextOfASignedInViewerNamesTheProvidersAdServerId)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    auto provider = std::make_shared<CRVNDistributorsDistributorItem>();
    provider->set_id("Harbourline");
    provider->set_fwid("510001");
    CRVNAuth::sharedAuth().setCableProviderDistributor(provider);
    ConfigurationOnDevice tablet(/*tablet=*/true);
    const auto& deployment = CRVNDeploymentSettings::sharedSettings();
    CRVNFreeWheelAdManager wrapper;
    auto context = wrapper.generateVideoAdContextWithSectionId(std::nullopt, "0");

    auto keyValues = keyValuesOf(*context);
    // Asserted, not just expected, because the indexing below would run past the end of a shorter
    // list. Positions 3, 4 and 7 follow the order fixed by the phone test.
    ASSERT_EQ(keyValues.size(), 9u);
    EXPECT_EQ(keyValues[3], (std::pair<std::string, std::string> { "_fw_ae", "510001" }));
    EXPECT_EQ(keyValues[4].second, "ipad");
    EXPECT_EQ(keyValues[7].second, "devgrp,TAB");
    // Gives the next check its meaning: if both devices had the same fallback id, it would pass
    // even with the phone's id in the context.
    EXPECT_NE(deployment.freeWheelSectionFallbackIdTablet(), deployment.freeWheelSectionFallbackIdPhone());
    EXPECT_EQ(context->requestDescription()["site_section"]["fallback_id"], std::to_string(deployment.freeWheelSectionFallbackIdTablet()));
}

TEST(CRVNFreeWheelAdManagerTest, VideoContextCarriesTheSectionOfTheDisplayContextMadeLast)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    ConfigurationOnDevice phone(/*tablet=*/false);
    CRVNFreeWheelAdManager wrapper;
    // Set first to show that the show value does not end up as the section id.
    wrapper.setFreeWheelCShow("QMS100");
    // Before any display ad: no section, whatever the show value.
    EXPECT_EQ(sectionOf(*wrapper.generateVideoAdContextWithSectionId(std::nullopt, "1")), "");
    // A video request without a section must not record one either.
    EXPECT_EQ(wrapper.currentSectionId(), std::nullopt);

    // The live screen's schedule sponsor asked last: the video ads go under its section, not the show's.
    auto display = wrapper.generateAdContextWithSectionId("crv_iphoneapp_schedule");
    // The display request leaves its section in the wrapper. The video request below passes none
    // and picks it up from there.
    EXPECT_EQ(sectionOf(*display), "crv_iphoneapp_schedule");
    EXPECT_EQ(sectionOf(*wrapper.generateVideoAdContextWithSectionId(std::nullopt, "1")), "crv_iphoneapp_schedule");
    EXPECT_EQ(wrapper.currentSectionId(), "crv_iphoneapp_schedule"); // left as it was
    // Clearing the show value must leave the remembered section alone, as the two are kept
    // separately.
    wrapper.setFreeWheelCShow(std::nullopt);
    EXPECT_EQ(sectionOf(*wrapper.generateVideoAdContextWithSectionId(std::nullopt, "1")), "crv_iphoneapp_schedule");

    // A section given with the request wins, and is the one the next request without one takes.
    EXPECT_EQ(sectionOf(*wrapper.generateVideoAdContextWithSectionId("given", "1")), "given");
    EXPECT_EQ(wrapper.currentSectionId(), "given");
    EXPECT_EQ(sectionOf(*wrapper.generateVideoAdContextWithSectionId(std::nullopt, "1")), "given");
}

TEST(CRVNFreeWheelAdManagerTest, RenderersAreRegisteredLinearFirstEachWithItsLogLine)
{
    std::vector<std::string> lines;
    // Each line is copied into a string because the view is only sure to be valid during the call.
    fnd::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    CRVNFreeWheelAdManager::registerAdRenderers();
    // The sink refers to the local list, so it is removed before that list goes out of scope.
    fnd::setLogSink({});
    EXPECT_EQ(lines, (std::vector<std::string> { "[AD] Registered the ad renderer LinearAdRenderer", "[AD] Registered the ad renderer InteractiveAdRenderer" }));
    EXPECT_EQ(sdk::AdManager::registeredRenderers(), (std::vector<std::string> { "LinearAdRenderer", "InteractiveAdRenderer" }));
    // The recorder is shared, so the count of 2 holds only while it has no other registerRenderer
    // call on record.
    auto calls = sdk::SdkCallRecorder::shared().callsTo(sdk::kAdDecisioningService);
    auto registrations = std::count_if(calls.begin(), calls.end(), [](const sdk::SdkCall& call) { return call.call == "registerRenderer"; });
    EXPECT_EQ(registrations, 2);
}

// The show page asks for its first episode's information once its content has loaded and sets the
// show value from it, or marks it unavailable when the request fails.
TEST(CRVNFreeWheelAdManagerTest, ShowPageSetsTheShowValueFromItsFirstEpisodesInformation)
{
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    // Only a path containing QM1001 gets a video. Any other episode gets a 404, which drives the
    // failing case below.
    server.setFallback([](const qmtest::TestHttpRequest& request) {
        if (request.path.find("/QM1001/") == std::string::npos)
            return qmtest::TestHttpReply::text("not found", "text/plain", 404);
        return qmtest::TestHttpReply::json({ { "videos",
            { { "@count", 1 }, { "video", { { "@id", "QM1001" }, { "adtarget", { { "freewheel", { { "cid", "QM1001" }, { "cshow", "QMS100" } } } } } } } } } });
    });
    // The shared configuration, watch service and wrapper are as before once the test ends.
    struct Restore {
        // Read when the object is created, before the test puts its own address in place. Being
        // declared after the server, the object is also destroyed before it, so the shared
        // configuration stops pointing at the server while that still exists. The destructor runs
        // even when an assertion leaves the test early.
        std::string videoInfoBase = CRVNConfiguration::sharedConfiguration().videoInfoBaseURL();
        ~Restore()
        {
            CRVNConfiguration::sharedConfiguration().setVideoInfoBaseURL(videoInfoBase);
            // Follows the change of address, in the same order as the setup below, so that the
            // request managers are set up with the restored one.
            CRVNWatchService::sharedService().setupRequestManagers();
            CRVNFreeWheelAdManager::sharedManager().resetFreeWheelSection();
        }
    } restore;
    CRVNConfiguration::sharedConfiguration().setVideoInfoBaseURL(server.baseURL());
    CRVNWatchService::sharedService().setupRequestManagers();
    auto& wrapper = CRVNFreeWheelAdManager::sharedManager();

    struct Case {
        const char* episode;
        Names expected;
        std::optional<std::string> show;
        bool unavailable;
    };
    // In both rows the first name comes from the explicit reset and the other two from the page's
    // update: one "unavailable" ahead of the answer, then the outcome. Success ends in "available"
    // with QMS100, failure in a further "unavailable" with the flag set.
    const Case cases[] {
        { "QM1001", { kUnavailable, kUnavailable, kAvailable }, "QMS100", false },
        { "QM9999", { kUnavailable, kUnavailable, kUnavailable }, std::nullopt, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.episode);
        // The show carries the id QMS100 in both cases, yet the failing one expects no value, so
        // the page must not fall back on the show's own id.
        auto show = std::make_shared<QMShow>(nlohmann::json { { "partner_api_id", "QMS100" }, { "name", "Lantern Bay" },
            { "seasons", { { { "num", 1 }, { "episodes", { { { "partner_api_id", test.episode }, { "name", "One" } } } } } } } });
        // Listens to the shared wrapper alone, and starts before the reset so that its
        // notification is counted.
        ShowValueNotifications seen(&wrapper);
        auto page = std::make_shared<CRVNShowController>();
        wrapper.resetFreeWheelSection(); // as the page does when it is built
        page->updateFreeWheelCShowForContent(show, CRVNShowController::visibleVideos(show));
        // The answer arrives while the loop runs, so the test waits for the number of names and
        // only then compares their order. The assertion stops it if the number is never reached.
        ASSERT_TRUE(loop.runUntil([&] { return seen.names.size() == test.expected.size(); }));
        EXPECT_EQ(seen.names, test.expected);
        EXPECT_EQ(wrapper.freeWheelCShow(), test.show);
        EXPECT_EQ(wrapper.freeWheelCShowUnavailable(), test.unavailable);
    }

    // A page of something that is not a show has no show value to give.
    ShowValueNotifications seen(&wrapper);
    auto page = std::make_shared<CRVNShowController>();
    wrapper.resetFreeWheelSection();
    // The loop is not run here: without a show the update has to mark the value unavailable before
    // it returns. The first of the two names comes from the reset, the second from this call.
    page->updateFreeWheelCShowForContent(nullptr, {});
    EXPECT_EQ(seen.names, (Names { kUnavailable, kUnavailable }));
    EXPECT_TRUE(wrapper.freeWheelCShowUnavailable());
}

} // namespace
