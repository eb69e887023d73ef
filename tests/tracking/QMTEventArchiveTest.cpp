/*
 * Checks that tracking events survive being archived and restored. A mixed queue goes through the
 * keyed archiver and is compared item by item with the originals, while other tests look at the
 * stored key names and at input that cannot be restored or has been altered. The fixture supplies
 * the tracker source, whose recorded timestamps show whether restoring an event acts like creating
 * one.
 */
#include "TelemetryTestSupport.h"

#include "tracking/QMTAdEvent.h"
#include "tracking/QMTAppEvent.h"
#include "tracking/QMTDeviceEvent.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTMVPDAuthEvent.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTVideoEvent.h"

using QMTEventArchiveTest = TelemetryEventTest;

TEST_F(QMTEventArchiveTest, AQueueOfEveryFamilyComesBackWithTheSameWireFormsCodesAndStatuses)
{
    // A reply holding just an ip gives the session event in the queue a location value to carry
    // through the archive.
    CRVNWatchService::sharedService().setGeolocationInfo(nlohmann::json { { "user", { { "ip", "198.51.100.2" } } } });
    auto provider = std::make_shared<CRVNDistributorsDistributorItem>();
    provider->set_id("examplecable");
    CRVNAuth::sharedAuth().setCableProviderDistributor(provider);

    // Eight event classes share one queue of base pointers, so the archive has to record each
    // concrete class. The order matters: the checks at the end reach items 3, 7 and 8 by index.
    std::vector<std::shared_ptr<QMTEvent>> queue = {
        std::make_shared<QMTAppEvent>(source, QMTAppEventCodeAppLaunched, nlohmann::json { { "description", "cold start" } }),
        std::make_shared<QMTSessionEvent>(source, QMTSessionEventCodeSessionStarted),
        std::make_shared<QMTDeviceEvent>(source),
        std::make_shared<QMTPageEvent>(source, QMTPageEventCodeClick,
            nlohmann::json { { "click_element_type", "tile" }, { "click_content_locked", 1 }, { "layout_type", "home" } }),
        std::make_shared<QMTVideoEvent>(source, QMTVideoEventCodeSeek, nlohmann::json { { "video_id", "v-1" }, { "video_position", 12.5 } }),
        std::make_shared<QMTAdEvent>(source, QMTAdEventCodeAdBeacon, nlohmann::json { { "asset", "a.mp4" }, { "beacon_url", "https://b" } }),
        std::make_shared<QMTErrorEvent>(source, QMTErrorEventCodeVideoError, nlohmann::json { { "error_code", "000-0600-403" } }),
        std::make_shared<QMTMVPDAuthEvent>(source, QMTMVPDAuthEventCodeAuthNSuccess),
        std::make_shared<QMTAppEvent>(source, 12), // outside the table: no type
    };
    // Two items get statuses other than the initial Pending, so a restore that merely reset the
    // status would fail the loop below.
    queue[1]->setDeliveryStatus(QMTDeliveryStatus::Sending);
    queue[2]->setDeliveryStatus(QMTDeliveryStatus::Delivered);
    auto data = fnd::KeyedArchiver::archivedDataWithRootObjects(queue);

    // Restoring draws nothing new and tells the tracker nothing.
    source.timestamps.clear();
    // The clock moves on a minute, so an event that took a fresh time while being restored would
    // differ from the start time by 60000 ms.
    loop.runFor(60);
    auto restored = fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<QMTEvent>(data);
    ASSERT_TRUE(restored);
    ASSERT_EQ(restored->size(), queue.size());
    EXPECT_TRUE(source.timestamps.empty());
    for (size_t i = 0; i < queue.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& before = *queue[i];
        const auto& after = *(*restored)[i];
        // Both operands are references to the objects, so typeid compares the dynamic classes and
        // not the base class of the pointers.
        EXPECT_EQ(typeid(after), typeid(before));
        EXPECT_EQ(after.toMutableDictionary(), before.toMutableDictionary());
        EXPECT_EQ(after.deliveryStatus(), before.deliveryStatus());
        EXPECT_EQ(after.event_id(), before.event_id());
        EXPECT_EQ(after.event_time(), kClockStartMilliseconds);
    }
    // The locked value 1 stays 1 because no viewer is signed in, and layout_type has no place
    // inside the click.
    EXPECT_EQ(std::dynamic_pointer_cast<QMTPageEvent>((*restored)[3])->click(), (nlohmann::json { { "element_type", "tile" }, { "is_locked", 1 } }));
    EXPECT_EQ(std::dynamic_pointer_cast<QMTMVPDAuthEvent>((*restored)[7])->eventCode(), QMTMVPDAuthEventCodeAuthNSuccess);
    // A code with no event type must still come back as it was, although the wire form gives no
    // hint of it.
    EXPECT_EQ(std::dynamic_pointer_cast<QMTAppEvent>((*restored)[8])->eventCode(), 12);
}

TEST_F(QMTEventArchiveTest, StoredFormUsesTheWireNamesAndTheBaseFieldNames)
{
    QMTVideoEvent event(source, QMTVideoEventCodeCcOn, { { "video_id", "v-7" } });
    event.setDeliveryStatus(QMTDeliveryStatus::Sending);
    fnd::KeyedArchiver coder;
    event.encodeWithCoder(coder);
    auto values = coder.values();
    EXPECT_EQ(values.at("event_id"), event.event_id());
    EXPECT_EQ(values.at("event_type"), "cc_on");
    EXPECT_EQ(values.at("event_time"), kClockStartMilliseconds);
    EXPECT_EQ(values.at("session_id"), source.sessionId);
    EXPECT_EQ(values.at("datamodel_version"), "2.3");
    EXPECT_EQ(values.at("app_environment"), "qa");
    // Statuses are stored as numbers: Sending is 1, and Pending is the 0 searched for in the last
    // test.
    EXPECT_EQ(values.at("deliveryStatus"), 1);
    EXPECT_EQ(values.at("network"), "quillmere");
    EXPECT_EQ(values.at("eventCode"), QMTVideoEventCodeCcOn);
    EXPECT_EQ(values.at("video_id"), "v-7");
    EXPECT_EQ(values.at("access_level"), 0);
    // The ten keys above plus access_level make eleven, so a newly stored field fails here until
    // it is listed.
    EXPECT_EQ(values.size(), 11u);
}

TEST_F(QMTEventArchiveTest, DataThatIsNotAStoredQueueGivesNothing)
{
    // The inputs are no bytes, text that is not JSON, and a well-formed archive naming an unknown
    // class. The last one shows that an unknown class fails the whole array and does not yield an
    // empty one.
    const std::string texts[] = { "", "not an archive", R"({"$archiver":"QuillmereKeyedArchiver","$version":1,"$root":[{"$class":"QMTNoSuchEvent","$values":{}}]})" };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        std::vector<uint8_t> data(text.begin(), text.end());
        EXPECT_FALSE(fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<QMTEvent>(data));
    }
}

TEST_F(QMTEventArchiveTest, AnUnknownDeliveryStatusIsRestoredAsPending)
{
    QMTErrorEvent event(source, QMTErrorEventCodeError, {});
    auto data = fnd::KeyedArchiver::archivedDataWithRootObject(event);
    std::string text(data.begin(), data.end());
    // The edit relies on the archive being compact JSON text with no space after the colon. The
    // assertion stops the test if that layout changes.
    auto at = text.find("\"deliveryStatus\":0");
    ASSERT_NE(at, std::string::npos);
    // 18 is the length of the text searched for, so just the digit changes, from 0 to 7.
    text.replace(at, 18, "\"deliveryStatus\":7");
    auto restored = fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMTErrorEvent>(std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->deliveryStatus(), QMTDeliveryStatus::Pending);
}
