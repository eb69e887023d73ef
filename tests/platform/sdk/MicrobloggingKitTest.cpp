// The microblogging kit's stand-in against a real server on 127.0.0.1: posts looked up by id, the
// replies that are not posts, the guest log-in, and the calls it records.
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/MicrobloggingKit.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using qmtest::TestHttpReply;

// The well-formed reply that the tests start from. The bad-reply rows copy it and spoil one field
// each, so a change here changes those rows too.
const json kLampPost = { { "id", "101" }, { "text", "The lamp is lit." }, { "permalink", "http://127.0.0.1:9/lanternbay/status/101" },
    { "author", { { "name", "Lantern Bay" }, { "screen_name", "lanternbay" }, { "profile_image_url", "http://127.0.0.1:9/lanternbay.png" } } } };

// What one completion delivered. The flag is kept apart from the two optionals so that a
// completion that ran with neither value is not mistaken for one that never ran.
struct Outcome {
    bool called = false;
    std::optional<sdk::MicroblogPost> post;
    std::optional<fnd::Error> error;
};

class MicrobloggingKitTest : public ::testing::Test {
protected:
    // The recorder is shared by the whole process, and the last test compares its complete list,
    // so calls left from earlier tests must go first.
    void SetUp() override { sdk::SdkCallRecorder::shared().clear(); }
    // The kit is shared as well. Starting it anew here keeps it from holding the address of a
    // server that is destroyed with the fixture.
    void TearDown() override { kit().start(""); }

    static sdk::MicrobloggingKit& kit() { return sdk::MicrobloggingKit::shared(); }

    // Asks for one post and turns the loop until the answer is in. The completion writes to a
    // local by reference, so it has to run before this method returns; that is why the loop is run
    // here and not by the caller.
    Outcome load(const std::string& id)
    {
        Outcome outcome;
        kit().loadPostWithID(id, [&outcome](std::optional<sdk::MicroblogPost> post, std::optional<fnd::Error> error) {
            outcome.called = true;
            outcome.post = std::move(post);
            outcome.error = std::move(error);
        });
        EXPECT_FALSE(outcome.called) << "completions come on a later turn of the main loop";
        EXPECT_TRUE(loop.runUntilIdle());
        EXPECT_TRUE(outcome.called);
        return outcome;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
};

TEST_F(MicrobloggingKitTest, APostArrivesWithItsTextLinkAndAuthor)
{
    server.reply("GET", "/posts/101", TestHttpReply::json(kLampPost));
    kit().start(server.baseURL());
    const Outcome outcome = load("101");
    // An assertion that ends the test, because the lines below dereference the post.
    ASSERT_TRUE(outcome.post) << (outcome.error ? outcome.error->localizedDescription() : "");
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.post->postID, "101");
    EXPECT_EQ(outcome.post->text, "The lamp is lit.");
    ASSERT_TRUE(outcome.post->permalink);
    EXPECT_EQ(outcome.post->permalink->absoluteString(), "http://127.0.0.1:9/lanternbay/status/101");
    // The reply holds "lanternbay" without the sign; the kit puts the "@" in front of the screen
    // name.
    EXPECT_EQ(outcome.post->author, (sdk::MicroblogUser { "Lantern Bay", "@lanternbay", "http://127.0.0.1:9/lanternbay.png" }));
}

// Replies that do not give a post end in an error and no post; each row is one reply to /posts/7.
TEST_F(MicrobloggingKitTest, RepliesThatAreNotPostsEndInAnErrorWithoutAPost)
{
    json noAuthor = kLampPost;
    noAuthor.erase("author");
    json noScreenName = kLampPost;
    noScreenName["author"].erase("screen_name");
    json numberText = kLampPost;
    numberText["text"] = 12;
    // Each row expects the kit's own error domain. Only the 404 means that the post does not
    // exist; the other four carry JSON that cannot be read as a post, down to a valid post wrapped
    // in an array.
    const struct {
        const char* name;
        TestHttpReply reply;
        std::string domain;
        long code;
    } cases[] = {
        { "unknown post", TestHttpReply::json({ { "errors", json::array() } }, 404), std::string(sdk::kMicrobloggingErrorDomain),
            sdk::MicrobloggingErrorPostNotFound },
        { "no author", TestHttpReply::json(noAuthor), std::string(sdk::kMicrobloggingErrorDomain), sdk::MicrobloggingErrorBadReply },
        { "no screen name", TestHttpReply::json(noScreenName), std::string(sdk::kMicrobloggingErrorDomain), sdk::MicrobloggingErrorBadReply },
        { "text not a string", TestHttpReply::json(numberText), std::string(sdk::kMicrobloggingErrorDomain), sdk::MicrobloggingErrorBadReply },
        { "an array", TestHttpReply::json(json::array({ kLampPost })), std::string(sdk::kMicrobloggingErrorDomain), sdk::MicrobloggingErrorBadReply },
    };
    kit().start(server.baseURL());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path stays the same for every row, so the test relies on the newest reply taking the
        // place of the one before.
        server.reply("GET", "/posts/7", c.reply);
        const Outcome outcome = load("7");
        EXPECT_FALSE(outcome.post);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, c.domain);
        EXPECT_EQ(outcome.error->code, c.code);
    }
    // A server error and a server that is gone keep the transport's error.
    server.reply("GET", "/posts/7", TestHttpReply::text("down", "text/plain", 500));
    Outcome failed = load("7");
    EXPECT_FALSE(failed.post);
    ASSERT_TRUE(failed.error);
    // The domain must differ from the kit's, so that a caller can tell a failing server from a
    // missing post.
    EXPECT_NE(failed.error->domain, sdk::kMicrobloggingErrorDomain);
    server.stop();
    failed = load("7");
    EXPECT_FALSE(failed.post);
    EXPECT_TRUE(failed.error);
}

// The id names one path segment: it cannot reach another path of the service.
TEST_F(MicrobloggingKitTest, TheIdIsOnePathSegment)
{
    // The base address has a path of its own here, which shows that the kit appends to it: "/api"
    // becomes "/api/posts/...".
    kit().start(server.baseURL() + "/api");
    // Unescaped, the slash would ask for "b" beneath "a"; as %2F it stays inside one segment. The
    // outcome is ignored because only the requested target matters.
    load("a/b");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests().back().target, "/api/posts/a%2Fb");
    // Percent-escaping does not help with dots: "/api/posts/.." would resolve to "/api/". Such ids
    // are therefore answered with an error before a request is made.
    for (const std::string id : { "", ".", ".." }) {
        SCOPED_TRACE(id);
        const size_t asked = server.requestCount();
        const Outcome outcome = load(id);
        EXPECT_FALSE(outcome.post);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, sdk::MicrobloggingErrorPostNotFound);
        EXPECT_EQ(server.requestCount(), asked) << "nothing is asked for an id that is no post's";
    }
}

TEST_F(MicrobloggingKitTest, WithoutAServiceTheLogInAndTheLookUpFailAndEveryCallIsRecorded)
{
    kit().start("");
    // The outer optional tells whether the completion ran, the inner one holds its error. Outer
    // set and inner empty means success.
    std::optional<std::optional<fnd::Error>> logIn;
    kit().logInGuest([&logIn](std::optional<fnd::Error> error) { logIn = std::move(error); });
    EXPECT_FALSE(logIn);
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_TRUE(logIn && *logIn);
    EXPECT_EQ((*logIn)->code, sdk::MicrobloggingErrorNotStarted);
    const Outcome outcome = load("101");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, sdk::MicrobloggingErrorNotStarted);
    EXPECT_EQ(server.requestCount(), 0u);

    kit().start(server.baseURL());
    // Without the reset, the answer to the first log-in would satisfy the check below even if the
    // second never came.
    logIn.reset();
    kit().logInGuest([&logIn](std::optional<fnd::Error> error) { logIn = std::move(error); });
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_TRUE(logIn);
    EXPECT_FALSE(*logIn) << "a started kit signs in as a guest";

    std::vector<std::string> calls;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::MicrobloggingKit::kService))
        calls.push_back(call.call + " " + call.arguments.dump());
    // Failed calls are recorded like successful ones, in the order made. For start, only whether
    // an address was given is kept, not the address. The strings have no spaces because dump()
    // without an indent writes compact JSON.
    EXPECT_EQ(calls, (std::vector<std::string> { R"(start {"apiURLGiven":false})", "logInGuest {}", R"(loadPost {"id":"101"})",
                         R"(start {"apiURLGiven":true})", "logInGuest {}" }));
}

} // namespace
