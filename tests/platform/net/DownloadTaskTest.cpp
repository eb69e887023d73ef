/*
 * Follows file downloads from HttpSession::download to their completion, against a local server. A
 * download fetches into a temporary file, hands that file to a destination step off the main
 * thread, moves it to the path the step returns and then completes on the run loop. The tests
 * check that order, the task list and the task's state, and that failures, limits and cancelling
 * leave no file behind. Results are captured by reference, so they are read only after
 * loop.runUntilIdle().
 */
#include "platform/net/HttpSession.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/URLError.h"

#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>

using qmtest::TestHttpReply;

namespace {

// Reads raw bytes through stream buffer iterators, which skip no whitespace. A file that can't be
// opened gives an empty string, the same as an empty file.
std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DownloadTaskTest : public ::testing::Test {
protected:
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::filesystem::path cache = qmtest::dataDirectory() / "Library" / "Caches" / "crvncached";

    // The folder must exist before a download moves its file there; a missing folder makes the
    // move fail, which a later test uses on purpose.
    void SetUp() override { std::filesystem::create_directories(cache); }
};

TEST_F(DownloadTaskTest, LandsAtItsDestinationAndLeavesTheListBeforeItsCompletion)
{
    std::string image(200000, '\x89');
    server.reply("GET", "/images/show/a.jpg", TestHttpReply::text(image, "image/jpeg"));
    net::HttpSession session;
    auto target = cache / "_images_show_a.jpg";
    // The destination already holds a file, so the move has to replace it: the contents compared
    // below must be the image alone.
    std::ofstream(target) << "stale copy";

    bool destinationOnWorker = false;
    int64_t declared = 0;
    std::optional<net::DownloadResult> result;
    // Starts at a count the list can't have here, so a completion that never ran isn't mistaken
    // for an empty list.
    size_t tasksDuringCompletion = 99;
    auto task = session.download(server.url("/images/show/a.jpg"),
        [&](const std::filesystem::path& temporary, const net::HttpResponse& response) -> std::optional<std::filesystem::path> {
            // The size is taken inside the step, which shows that all 200000 bytes are in the
            // temporary file before a destination is asked for.
            destinationOnWorker = !fnd::isMainThread() && std::filesystem::file_size(temporary) == 200000;
            declared = response.expectedContentLength;
            return target;
        },
        [&](net::DownloadResult done) {
            tasksDuringCompletion = session.downloadTasks().size();
            result = std::move(done);
        });
    // The task is listed as soon as download() returns, before the loop has run.
    ASSERT_EQ(session.downloadTasks().size(), 1u);
    EXPECT_EQ(session.downloadTasks()[0], task);

    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->error.has_value());
    EXPECT_TRUE(destinationOnWorker);
    EXPECT_EQ(declared, 200000);
    EXPECT_EQ(result->location, target);
    EXPECT_EQ(contents(target), image);
    EXPECT_EQ(result->bytesReceived, 200000);
    EXPECT_GT(result->elapsed.count(), 0);
    EXPECT_EQ(result->response->statusCode, 200);
    // The completion saw an empty list, so a completion may start the next download without
    // counting the finished one.
    EXPECT_EQ(tasksDuringCompletion, 0u);
    EXPECT_EQ(task->state(), net::DownloadTask::State::Completed);
}

TEST_F(DownloadTaskTest, RequestsAreAnsweredWhileADestinationStepIsAtWork)
{
    // The step (a check of a picture, say) holds on until a request started meanwhile has been
    // answered: the thread that carries every request's bytes is not the one it runs on.
    server.reply("GET", "/picture.png", TestHttpReply::text("picture", "image/png"));
    server.reply("GET", "/api/config", TestHttpReply::text("{}", "application/json"));
    net::HttpSession session;
    net::HttpRequest request;
    request.url = server.url("/api/config");

    // Shared by the step, which waits, and the transfer's callback on another thread. The mutex
    // guards status, which stays empty until the outcome is in; 0 stands for an outcome without a
    // response.
    struct Answer {
        std::mutex mutex;
        std::condition_variable arrived;
        std::optional<int> status;
    };
    auto answer = std::make_shared<Answer>(); // outlives the test should the answer come late
    bool answeredDuringStep = false;
    std::optional<net::DownloadResult> result;
    session.download(server.url("/picture.png"),
        [&](const std::filesystem::path&, const net::HttpResponse&) -> std::optional<std::filesystem::path> {
            // Started on the transport itself, because a session's completion needs the main loop.
            // The callback holds its own reference to answer, so it may run after the step has
            // given up waiting.
            net::HttpTransport::shared().start(request, {}, [answer](net::TransferOutcome outcome) {
                std::lock_guard lock(answer->mutex);
                answer->status = outcome.response ? outcome.response->statusCode : 0;
                answer->arrived.notify_all();
            });
            std::unique_lock lock(answer->mutex);
            // Real time, as a bound on a failure only: the answer comes at once unless it waits for this step.
            answeredDuringStep = answer->arrived.wait_for(lock, std::chrono::seconds(10), [&] { return answer->status.has_value(); });
            // Without a destination nothing is moved, so the result has no location.
            return std::nullopt;
        },
        [&](net::DownloadResult done) { result = std::move(done); });

    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_TRUE(answeredDuringStep);
    EXPECT_EQ(answer->status, 200);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->location);
}

TEST_F(DownloadTaskTest, AnErrorPageIsDownloadedLikeAnyOtherFile)
{
    server.reply("GET", "/missing.jpg", TestHttpReply::text("no such image", "text/plain", 404));
    net::HttpSession session;
    std::optional<net::DownloadResult> result;
    // A download doesn't judge the status: the 404 comes without an error and its page lands in
    // the cache. Callers that want only real files have to look at response->statusCode.
    session.download(server.url("/missing.jpg"),
        [&](const std::filesystem::path&, const net::HttpResponse&) { return std::optional(cache / "missing.jpg"); },
        [&](net::DownloadResult done) { result = std::move(done); });
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(result->error.has_value());
    EXPECT_EQ(result->response->statusCode, 404);
    EXPECT_EQ(contents(cache / "missing.jpg"), "no such image");
}

TEST_F(DownloadTaskTest, AFailedDownloadOrMoveDeliversNoFileAndLeavesNoTemporaryFile)
{
    // Taken once up front, so that the second download asks for the same address after the server
    // has stopped.
    auto url = server.url("/x.jpg");
    server.reply("GET", "/x.jpg", TestHttpReply::text("bytes", "image/jpeg"));
    net::HttpSession session;

    std::filesystem::path temporaryFile;
    std::optional<net::DownloadResult> moved;
    session.download(url,
        [&](const std::filesystem::path& temporary, const net::HttpResponse&) {
            // Remembers the path so the test can check, after the failed move, that the temporary
            // file is gone.
            temporaryFile = temporary;
            // The parent folder doesn't exist, so the fetch succeeds and only the move fails.
            return std::optional(cache / "no-such-folder" / "x.jpg");
        },
        [&](net::DownloadResult done) { moved = std::move(done); });
    ASSERT_TRUE(loop.runUntilIdle());
    ASSERT_TRUE(moved->error.has_value());
    EXPECT_EQ(moved->error->code, net::kURLErrorCannotMoveFile);
    EXPECT_FALSE(moved->location.has_value());
    EXPECT_FALSE(std::filesystem::exists(temporaryFile));

    server.stop();
    std::optional<net::DownloadResult> refused;
    bool destinationRan = false;
    session.download(url,
        [&](const std::filesystem::path&, const net::HttpResponse&) {
            destinationRan = true;
            return std::optional(cache / "x.jpg");
        },
        [&](net::DownloadResult done) { refused = std::move(done); });
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(refused->error->code, net::kURLErrorCannotConnectToHost);
    EXPECT_FALSE(refused->response.has_value());
    // With no connection there is no file to place, so the destination step must not run at all.
    EXPECT_FALSE(destinationRan);
    EXPECT_FALSE(std::filesystem::exists(cache / "x.jpg"));
}

// A server that trickles its reply would hold one of the host's few connections for good; a body
// over the limit would fill the disk. Both end the download like any other failure, with the
// response that came, no file and nothing left in the list.
TEST_F(DownloadTaskTest, ATrickledOrOversizedBodyFailsAtTheSessionsLimits)
{
    auto trickled = TestHttpReply::text(std::string(1000, 'x'), "image/jpeg");
    trickled.tricklePerByte = std::chrono::milliseconds(50); // 50 s for the whole body
    server.reply("GET", "/trickled.jpg", trickled);
    server.reply("GET", "/big.jpg", TestHttpReply::text(std::string(300000, 'x'), "image/jpeg"));
    auto chunked = TestHttpReply::text(std::string(300000, 'x'), "image/jpeg");
    chunked.chunked = true; // no declared length: stopped while it arrives
    server.reply("GET", "/big-chunked.jpg", chunked);

    struct Case {
        const char* path;
        bool withDeadline; // only where the deadline is what ends it: a busy machine may be slow
        long error;
    };
    // The rows reach the limits by different ways. The trickled body is 1000 bytes, far below the
    // 100000 allowed, so only the deadline can end it. The other two are 300000 bytes: one
    // declares its length, the other is only found too long while it arrives.
    const Case cases[] = {
        { "/trickled.jpg", true, net::kURLErrorTimedOut },
        { "/big.jpg", false, net::kURLErrorDataLengthExceedsMaximum },
        { "/big-chunked.jpg", false, net::kURLErrorDataLengthExceedsMaximum },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        net::HttpSession session;
        session.setMaximumBodySize(100000);
        if (c.withDeadline)
            session.setDownloadDeadline(std::chrono::milliseconds(300));
        std::optional<net::DownloadResult> result;
        bool destinationRan = false;
        session.download(server.url(c.path),
            [&](const std::filesystem::path&, const net::HttpResponse&) {
                destinationRan = true;
                // All rows share this file name, so a file left by one row would also fail the
                // rows after it.
                return std::optional(cache / "kept.jpg");
            },
            [&](net::DownloadResult done) { result = std::move(done); });
        ASSERT_TRUE(loop.runUntilIdle());
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->error.has_value());
        EXPECT_EQ(result->error->code, c.error);
        EXPECT_FALSE(result->location.has_value());
        EXPECT_FALSE(destinationRan);
        EXPECT_FALSE(std::filesystem::exists(cache / "kept.jpg"));
        EXPECT_TRUE(session.downloadTasks().empty());
    }
}

TEST_F(DownloadTaskTest, CancellingEndsTheDownloadWithCancelled)
{
    TestHttpReply silent;
    // A server that stays silent can't finish the download before cancel() is called, so the
    // outcome doesn't depend on timing.
    silent.neverAnswers = true;
    server.reply("GET", "/held.mp4", silent);
    net::HttpSession session;
    std::optional<net::DownloadResult> result;
    // A null destination step is allowed; it would have no file to place here anyway.
    auto task = session.download(server.url("/held.mp4"), nullptr, [&](net::DownloadResult done) { result = std::move(done); });
    task->cancel();
    ASSERT_TRUE(loop.runUntilIdle());
    // Cancelling still runs the completion, with an error, so a caller can tidy up in one place.
    EXPECT_EQ(result->error->code, net::kURLErrorCancelled);
    EXPECT_EQ(task->state(), net::DownloadTask::State::Cancelled);
    EXPECT_TRUE(session.downloadTasks().empty());
}

} // namespace
