/*
 * Looks up posts through the shared CRVNInstagramService against a local server and checks the
 * query sent, the dictionary handed to the success callback and the error handed to the failure
 * callback. The service, the configuration and the telemetry queue are shared by the process, so
 * SetUp points them at this test's server and notes where its events begin. A look-up sets the
 * server's reply, sends the request and drives the run loop until a callback arrives.
 */
#include "config/CRVNConfiguration.h"
#include "content/CRVNInstagramService.h"
#include "content/QMDataMediator.h"
#include "platform/foundation/ManualRunLoop.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Both callbacks raise the same counter, so a look-up that reports success and failure together
// shows as 2 calls.
struct Outcome {
    int calls = 0;
    std::optional<json> post;
    std::optional<fnd::Error> error;
};

class CRVNInstagramServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setInstagramServicePostBaseURL(server.url("/instagram/"));
        configuration.setInstagramServicePostPrefixURL("https://www.instagram.example/p/");
        // The shared service outlives a test while the server is new for each one, so the request
        // managers are set up again, and only after both addresses are in the configuration.
        CRVNInstagramService::sharedService().setupRequestManagers();
        QMDataMediator::sharedMediator().removeAllDownloadSpeedCalculations();
        m_firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    }

    Outcome lookUp(const std::string& postId, const qmtest::TestHttpReply& reply)
    {
        // The reply is captured by value, because the server keeps the handler after this function
        // has returned.
        server.setFallback([reply](const qmtest::TestHttpRequest&) { return reply; });
        Outcome outcome;
        CRVNInstagramService::sharedService().requestPostWithForInstagramId(postId,
            [&](const json& post) { ++outcome.calls, outcome.post = post; },
            [&](const fnd::Error& error) { ++outcome.calls, outcome.error = error; });
        EXPECT_TRUE(loop.runUntil([&] { return outcome.calls > 0; }));
        // The wait above ends at the first callback. Running the loop until idle gives a second
        // one the chance to arrive, which the count below would then show.
        loop.runUntilIdle();
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }

    std::vector<json> errorEvents() const
    {
        std::vector<json> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        // Starts at the size noted in SetUp, so events of earlier tests are left out; events of
        // this test without an "error_event" entry are skipped.
        for (size_t i = m_firstEvent; i < queue.size(); ++i) {
            auto wrapped = queue[i]->toMutableDictionary();
            if (wrapped.contains("error_event"))
                result.push_back(wrapped.at("error_event"));
        }
        return result;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;

private:
    size_t m_firstEvent = 0;
};

} // namespace

TEST_F(CRVNInstagramServiceTest, APostIsLookedUpByItsEncodedUrl)
{
    auto outcome = lookUp("abc", qmtest::TestHttpReply::json(
        { { "title", "Behind the scenes" }, { "author_name", "quillmere" }, { "thumbnail_url", "https://cdn.example/abc.jpg" } }));
    ASSERT_TRUE(outcome.post);
    EXPECT_EQ(*outcome.post, (json {
        { "instagramTitle", "Behind the scenes" },
        { "instagramAuthor", "quillmere" },
        { "instagramThumbnail", "https://cdn.example/abc.jpg" },
        { "instagramURL", "https://www.instagram.example/p/abc" },
    }));
    EXPECT_EQ(server.requests().back().target, "/instagram/oembed?url=https%3A%2F%2Fwww.instagram.example%2Fp%2Fabc");
    EXPECT_TRUE(QMDataMediator::sharedMediator().downloadSpeedCalculations().empty());

    // An id cannot add query fields or path segments of its own.
    lookUp("a&b/c", qmtest::TestHttpReply::json({ { "title", "t" }, { "author_name", "a" } }));
    // Had the "&" of the id gone out bare, it would have ended the url field and started another
    // one.
    ASSERT_EQ(server.requests().back().params.count("url"), 1u);
    // The id is encoded before it is joined to the prefix, and the whole address is encoded again
    // as a query value. The server undoes one layer, so "a&b/c" is still seen as a%26b%2Fc.
    EXPECT_EQ(server.requests().back().params.find("url")->second, "https://www.instagram.example/p/a%26b%2Fc");
}

TEST_F(CRVNInstagramServiceTest, APostWithoutAPictureGetsItsLargeMediaPicture)
{
    auto outcome = lookUp("abc", qmtest::TestHttpReply::json({ { "title", "t" }, { "author_name", "a" } }));
    ASSERT_TRUE(outcome.post);
    EXPECT_EQ(outcome.post->at("instagramThumbnail"), "https://www.instagram.example/p/abcmedia/?size=l");
}

TEST_F(CRVNInstagramServiceTest, AReplyWithoutTitleOrAuthorFailsWithoutAnErrorEvent)
{
    // Three replies that arrive well but cannot be used: one lacks the author, one lacks the
    // title, and one is an array and not a dictionary.
    for (const auto& reply : { json { { "title", "t" } }, json { { "author_name", "a" }, { "thumbnail_url", "https://cdn.example/x.jpg" } }, json::array() }) {
        SCOPED_TRACE(reply.dump());
        auto outcome = lookUp("abc", qmtest::TestHttpReply::json(reply));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, "InstagramPostErrorDomain");
        EXPECT_EQ(outcome.error->code, -1);
        const std::string text = "Couldn't parse one or more entries of the instagram post response dictionary .";
        EXPECT_EQ(outcome.error->userInfo, (json {
            { "NSLocalizedDescription", text },
            { "NSLocalizedFailureReason", text },
            { "NSLocalizedRecoverySuggestion", "Check the api and parser" },
        }));
    }
    // Checked after the loop, so it covers the three look-ups together: a reply that arrives but
    // cannot be used reaches the caller as an error and queues no telemetry error.
    EXPECT_TRUE(errorEvents().empty());
}

TEST_F(CRVNInstagramServiceTest, AFailedLookUpPassesItsErrorAndReportsSection0200)
{
    auto outcome = lookUp("abc", qmtest::TestHttpReply::text("", "text/plain", 500));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, fnd::kURLErrorDomain);
    auto reports = errorEvents();
    // Here the request itself failed, so unlike an unusable reply it is reported, and exactly
    // once. The code ends in the status: 500 gives 000-0200-500.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].at("error_code"), "000-0200-500");
    EXPECT_EQ(reports[0].at("event_type"), "api_error");
}
