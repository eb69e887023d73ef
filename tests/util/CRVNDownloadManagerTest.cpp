/*
 * Exercises the on-disk download cache against a local HTTP server. A download goes from a request
 * through a check of the bytes to a file in the cache folder, an entry in the index and a
 * notification; the tests look at each of these places. Time comes from the manual run loop's
 * clock, so expiry and download speed are exact. Requests finish only while the loop runs, so each
 * test starts downloads, runs the loop until idle and then checks. The set-up tests prepare index
 * and files before the first use of the shared manager.
 */
#include "util/ImageCacheTestSupport.h"
#include "support/TestHttpServer.h"

#include "content/QMDataMediator.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "util/CRVNDownloadManager.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using qmtest::TestHttpReply;

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives
    // an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    // An ofstream does not create missing folders, so they are made first.
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the bytes are written
    // out before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// An RGBA PNG whose header says `width` x `height`, its compressed data holding `rows` (filtered rows,
// however many the header asks for).
std::string pngOf(std::uint32_t width, std::uint32_t height, const std::string& rows)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    // PNG stores its numbers with the highest byte first, whatever the machine's own order.
    auto word = [](std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    // The length counts the body alone, while the checksum covers the type and the body. Getting
    // either wrong would make the picture fail as damaged instead of for the reason a test wants.
    auto chunk = [&](const std::string& type, const std::string& body) {
        word(png, static_cast<std::uint32_t>(body.size()));
        const std::string typed = type + body;
        png += typed;
        word(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string header;
    word(header, width);
    word(header, height);
    // The length is given explicitly because the zero bytes would otherwise end the string early.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", header);
    // compressBound() gives the worst case for the buffer; compress() then overwrites the length
    // with the size really used, and the string is cut to it. Without the cut the chunk would
    // carry trailing zeros.
    uLongf length = compressBound(static_cast<uLong>(rows.size()));
    std::string compressed(length, '\0');
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    compressed.resize(length);
    chunk("IDAT", compressed);
    chunk("IEND", "");
    return png;
}

std::filesystem::path cacheFolder() { return fnd::cachesDirectory() / "crvncached"; }

// The set makes the comparison independent of the order in which the folder is listed. The folder
// must exist, as the iterator throws otherwise.
std::set<std::string> filesInCacheFolder()
{
    std::set<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(cacheFolder()))
        names.insert(file.path().filename().string());
    return names;
}

// The index opened by name here is where the tests look up the manager's entries and plant their
// own.
std::shared_ptr<fnd::UserDefaults> cacheIndex() { return fnd::UserDefaults::suiteNamed("crvndownloadmanager"); }

// Adds a server, a clock and a record of announcements to the image cache fixture. All three exist
// before the test body first asks for the shared manager.
class DownloadManagerTest : public qmtest::ImageCacheTest {
protected:
    std::optional<fnd::URL> url(std::string_view pathAndQuery) const { return fnd::URL::parse(server.url(pathAndQuery)); }
    // Index keys are made of host, port and path, without scheme, query or fragment. The port is
    // part of the key, so it has to be read from the running server.
    std::string key(std::string_view path) const { return "127.0.0.1:" + std::to_string(server.port()) + std::string(path); }
    void serveImage(const std::string& path, gfx::Color color) { server.reply("GET", path, TestHttpReply::text(qmtest::pngBody(color), "image/png")); }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    qmtest::DownloadedItems announced;
};

TEST_F(DownloadManagerTest, ADownloadLandsInTheCacheForADayAndIsAnnounced)
{
    // The body is a PNG served under a .jpg path as image/jpeg. It is stored all the same, so the
    // bytes decide and not the label.
    const auto body = qmtest::pngBody(gfx::Color::red_());
    server.reply("GET", "/images/show/a.jpg", TestHttpReply::text(body, "image/jpeg"));
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    const auto remote = url("/images/show/a.jpg?w=100");

    cache.downloadURL(remote);
    // The task is registered at once but cannot finish until the loop runs.
    EXPECT_EQ(cache.downloadTasks().size(), 1u);
    ASSERT_TRUE(loop.runUntilIdle());

    EXPECT_TRUE(cache.downloadTasks().empty());
    const auto file = cache.urlPath(remote);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), cacheFolder());
    EXPECT_EQ(readFile(*file), body);
    EXPECT_EQ(filesInCacheFolder(), std::set<std::string> { file->filename().string() }) << "no staging file left";

    ASSERT_EQ(announced.notifications.size(), 1u);
    EXPECT_EQ(announced.notifications[0].object, &cache);
    // The announcement maps the full requested URL, query included, to the file's path, whereas
    // the index entry below is found without the query.
    EXPECT_EQ(announced.notifications[0].userInfo, (nlohmann::json { { remote->absoluteString(), file->string() } }));

    const auto entry = cacheIndex()->dictionaryForKey(key("/images/show/a.jpg"));
    ASSERT_TRUE(entry) << cacheIndex()->dictionaryRepresentation().dump();
    EXPECT_EQ((*entry)["kAssetFilenameKey"], file->filename().string());
    // The manual clock has not moved since the download, so the expiry is exactly 86400 seconds,
    // one day, from now.
    EXPECT_EQ(fnd::PropertyList::dateValue((*entry)["kAssetExpirationKey"]), fnd::Date::now().dateByAddingTimeInterval(86400));
}

TEST_F(DownloadManagerTest, APreviewClipIsStoredWhenItIsAWholeTransportStream)
{
    // Three packets of 188 bytes, each starting with the sync byte.
    std::string clip;
    for (int packet = 0; packet < 3; ++packet) {
        clip += '\x47';
        clip.append(187, static_cast<char>(packet));
    }
    server.reply("GET", "/clips/hero.ts", TestHttpReply::text(clip, "video/mp2t"));
    // 300 bytes are one packet of 188 and 112 bytes of a second, so the clip does not end on a
    // packet boundary.
    server.reply("GET", "/clips/cut.ts", TestHttpReply::text(clip.substr(0, 300), "video/mp2t"));
    std::string slipped = clip;
    // Offset 376 is the first byte of the third packet. The length is still a whole 564 bytes, so
    // only a check of every packet's sync byte can refuse this clip.
    slipped[2 * 188] = 0;
    server.reply("GET", "/clips/slipped.ts", TestHttpReply::text(slipped, "video/mp2t"));
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    for (const char* path : { "/clips/hero.ts", "/clips/cut.ts", "/clips/slipped.ts" })
        cache.downloadURL(url(path));
    ASSERT_TRUE(loop.runUntilIdle());

    const auto file = cache.urlPath(url("/clips/hero.ts"));
    ASSERT_TRUE(file);
    EXPECT_EQ(readFile(*file), clip);
    EXPECT_FALSE(cache.urlPath(url("/clips/cut.ts")));
    EXPECT_FALSE(cache.urlPath(url("/clips/slipped.ts")));
    EXPECT_EQ(announced.notifications.size(), 1u);
}

TEST_F(DownloadManagerTest, EntriesAreKeyedByHostAndPathAndNeverShareAFile)
{
    serveImage("/images/a.png", gfx::Color::red_());
    serveImage("/x/a_b.png", gfx::Color::black());
    serveImage("/x_a/b.png", gfx::Color::whiteColor());
    auto& cache = CRVNDownloadManager::sharedDownloadManager();

    cache.downloadURL(url("/images/a.png?w=100"));
    ASSERT_TRUE(loop.runUntilIdle());
    cache.downloadURL(url("/images/a.png?w=300#top")); // the same image at another size
    ASSERT_TRUE(loop.runUntilIdle());
    // The second request differs only in query and fragment, so it is answered from the cache
    // without reaching the server.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(cache.urlPath(url("/images/a.png?w=300")), cache.urlPath(url("/images/a.png?w=100")));

    // The same server and port under another host name: the path is equal, but the key is not.
    const auto otherHost = fnd::URL::parse(server.localhostURL("/images/a.png?w=100"));
    cache.downloadURL(otherHost);
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(server.requestCount(), 2u);
    ASSERT_TRUE(cache.urlPath(otherHost));
    EXPECT_NE(cache.urlPath(otherHost), cache.urlPath(url("/images/a.png")));

    // Paths whose parts differ only in where a "_" sits keep their own files.
    cache.downloadURL(url("/x/a_b.png"));
    // If the separators were simply replaced by "_", both paths would become x_a_b.png and the
    // later download would overwrite the earlier one.
    cache.downloadURL(url("/x_a/b.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(readFile(*cache.urlPath(url("/x/a_b.png"))), qmtest::pngBody(gfx::Color::black()));
    EXPECT_EQ(readFile(*cache.urlPath(url("/x_a/b.png"))), qmtest::pngBody(gfx::Color::whiteColor()));
    EXPECT_EQ(filesInCacheFolder().size(), 4u);
    // One announcement for each stored file: a.png under two hosts and the two paths above. The
    // repeat that was served from the cache is not announced.
    EXPECT_EQ(announced.notifications.size(), 4u);
}

TEST_F(DownloadManagerTest, AnEntryWhoseFileWentAwayIsDownloadedAgain)
{
    serveImage("/a.png", gfx::Color::red_());
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    cache.downloadURL(url("/a.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    // The file goes while its index entry stays, so an entry alone must not count as a cached
    // asset.
    std::filesystem::remove(*cache.urlPath(url("/a.png")));

    cache.downloadURL(url("/a.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(server.requestCount(), 2u);
    ASSERT_TRUE(cache.urlPath(url("/a.png")));
    EXPECT_TRUE(std::filesystem::exists(*cache.urlPath(url("/a.png"))));

    cache.downloadURL(url("/a.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    // With file and entry both present again, the third call sends no request.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(DownloadManagerTest, TheSweepOnActivationRemovesOnlyExpiredEntries)
{
    serveImage("/old.png", gfx::Color::red_());
    serveImage("/new.png", gfx::Color::black());
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    cache.downloadURL(url("/old.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    const auto oldFile = *cache.urlPath(url("/old.png"));
    // The old entry expires at hour 24. The new one is stored at hour 20 and expires at hour 44,
    // so at hour 25, after the next advance, exactly one of them has run out.
    loop.clock().advance(std::chrono::hours(20));
    cache.downloadURL(url("/new.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    // Values that are not entries, or have no expiry, must neither stop the sweep nor be removed
    // by it.
    cacheIndex()->setObject(5, "not an entry");
    cacheIndex()->setObject({ { "kAssetFilenameKey", "unknown" } }, "an entry without expiry");
    loop.clock().advance(std::chrono::hours(5));

    // Expired but not swept yet: still served, not fetched again.
    cache.downloadURL(url("/old.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    // The two requests are the first downloads of old.png and new.png; the expired file did not
    // cause a third.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(cache.urlPath(url("/old.png")), oldFile);

    // Becoming active is what starts the sweep. Expiry alone removes nothing.
    fnd::NotificationCenter::defaultCenter().postNotificationName("AppDelegateDidBecomeActiveNotification");
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_FALSE(cache.urlPath(url("/old.png")));
    // Entry and file have to go together: a file left behind would take up space under no key.
    EXPECT_FALSE(std::filesystem::exists(oldFile));
    ASSERT_TRUE(cache.urlPath(url("/new.png")));
    EXPECT_TRUE(std::filesystem::exists(*cache.urlPath(url("/new.png"))));
    EXPECT_EQ(cacheIndex()->objectForKey("not an entry"), nlohmann::json(5));
    EXPECT_TRUE(cacheIndex()->objectForKey("an entry without expiry"));
}

TEST_F(DownloadManagerTest, RepliesThatAreNotAWholeSuccessfulImageOrClipAreNotStored)
{
    struct Case {
        const char* path;
        TestHttpReply reply;
    };
    const auto image = qmtest::pngBody(gfx::Color::red_());
    TestHttpReply cut = TestHttpReply::text(image, "image/png");
    // The server stops after half of the body, so the download ends early although its status and
    // type look right.
    cut.cutAfter = image.size() / 2;
    std::string noise(4096, '\0');
    // A fixed formula instead of random bytes, so that a failure can be repeated. The values run
    // from 0 to 250.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 251);
    std::string huge = image;
    // The start is still a proper image, so the size limit has to refuse it and not the decoder.
    // One byte over the limit is the smallest size that must fail.
    huge.resize(CRVNDownloadManager::kMaximumFileSize + 1, '\0'); // an image with a tail past the limit
    const Case cases[] = {
        { "/not-found.png", TestHttpReply::text("not found", "text/plain", 404) },
        { "/server-error.png", TestHttpReply::text(image, "image/png", 500) },
        { "/cut-off.png", cut },
        { "/page.png", TestHttpReply::text("<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html") },
        { "/noise.jpg", TestHttpReply::text(noise, "image/jpeg") },
        { "/damaged.png", TestHttpReply::text(image.substr(0, 16) + noise, "image/png") }, // a PNG signature, then garbage
        { "/huge.png", TestHttpReply::text(huge, "image/png") },
        { "/vast.png", TestHttpReply::text(pngOf(20000, 20000, std::string(20000 * 4 + 1, '\0')), "image/png") },
        // 4 MiB of rows behind a header of 64 x 64 pixels.
        { "/bomb.png", TestHttpReply::text(pngOf(64, 64, std::string(size_t { 4 } << 20, '\0')), "image/png") },
    };
    qmtest::LogLines log;
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.reply("GET", c.path, c.reply);
        // A path of its own for each case keeps an earlier result from answering a later one.
        cache.downloadURL(url(c.path));
        ASSERT_TRUE(loop.runUntilIdle());
        EXPECT_FALSE(cache.urlPath(url(c.path)));
    }
    EXPECT_TRUE(announced.notifications.empty());
    // A refused reply must leave nothing behind: no announcement, no file, staging files included,
    // and no index entry.
    EXPECT_TRUE(filesInCacheFolder().empty());
    EXPECT_TRUE(cacheIndex()->dictionaryRepresentation().empty());
    EXPECT_EQ(log.countContaining("answered status 404"), 1u);
    // The four are page.png, noise.jpg, damaged.png and bomb.png. The status errors, the cut-off
    // reply and the two that break a size limit are turned away for other reasons. For the bomb,
    // 64 rows of 64 x 4 bytes plus one filter byte each make the 16448 bytes in the message below.
    EXPECT_EQ(log.countContaining("is neither an image nor a video clip"), 4u);
    // The log (and so the run's trace) says why each picture was not kept.
    EXPECT_EQ(log.countContaining("/bomb.png is neither an image nor a video clip (The PNG data could not be decoded: its compressed rows "
                                  "inflate to more than the 16448 bytes of its 64 x 64 pixels)"),
        1u);
    // 20000 x 20000 is 400 million pixels. The data holds just one row, yet the message is about
    // the size, so the header's numbers are judged before the rows are missed.
    EXPECT_EQ(log.countContaining("/vast.png is refused (The image of 20000 x 20000 pixels is larger than the 16777216 pixels"), 1u);
    EXPECT_EQ(log.countContaining("/huge.png is refused: the file is larger than the 10485760 bytes a cached file may have"), 1u);
}

TEST_F(DownloadManagerTest, EveryFinishedDownloadGivesTheContentStoreASpeedSample)
{
    // The server takes two seconds of the manual clock to answer 1,000 bytes: 4,000 bits per second.
    const std::string body(1000, 'x');
    // Moving the clock inside the handler makes the time pass between request and answer. The
    // speed is then 1000 bytes x 8 bits / 2 seconds = 4000. The body is no image, so a sample does
    // not depend on the file being stored.
    server.setFallback([this, body](const qmtest::TestHttpRequest& request) {
        if (request.path != "/instant.png")
            loop.clock().advance(std::chrono::seconds(2));
        auto reply = TestHttpReply::text(body, "image/png");
        // A chunked reply announces no length, so the size has to come from the bytes received.
        reply.chunked = request.path == "/no-length.png";
        return reply;
    });
    qmtest::LogLines log;
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    // The mediator is shared, so samples left by earlier downloads would otherwise appear in the
    // list compared below.
    QMDataMediator::sharedMediator().removeAllDownloadSpeedCalculations();

    for (const char* path : { "/instant.png", "/with-length.png", "/no-length.png" }) {
        cache.downloadURL(url(path));
        ASSERT_TRUE(loop.runUntilIdle());
    }
    // Three downloads give two samples: the instant one took no time on the manual clock, and no
    // speed can be worked out from zero seconds.
    EXPECT_EQ(QMDataMediator::sharedMediator().downloadSpeedCalculations(), (std::vector<double> { 4000, 4000 }));
    EXPECT_EQ(log.countContaining("[DOWNLOAD SPEED] Download speed from image download: 4000"), 2u);
}

TEST_F(DownloadManagerTest, RemovingAnAssetDeletesItsFileAndEntry)
{
    serveImage("/a.png", gfx::Color::red_());
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    cache.downloadURL(url("/a.png"));
    ASSERT_TRUE(loop.runUntilIdle());
    const auto file = *cache.urlPath(url("/a.png"));

    // Another query still finds the same entry, since removal uses the same key as the download.
    cache.removeAssetForURL(url("/a.png?w=1"));
    EXPECT_FALSE(cache.urlPath(url("/a.png")));
    EXPECT_FALSE(std::filesystem::exists(file));
    cache.removeAssetForURL(url("/a.png")); // nothing left to remove
    // A missing URL is ignored by both calls; in particular no task may be started for it.
    cache.removeAssetForURL(std::nullopt);
    cache.downloadURL(std::nullopt);
    EXPECT_TRUE(cache.downloadTasks().empty());
}

// The shared manager is set up in the test, over the index and files the test left for it.
using DownloadManagerSetUpTest = qmtest::ImageCacheTest;

TEST_F(DownloadManagerSetUpTest, FilesThatNoEntryNamesAreSweptAtSetUp)
{
    fnd::testing::ManualRunLoop loop;
    // The expiry lies an hour ahead, so whatever is removed goes for lack of a valid entry and not
    // because of its age.
    const auto future = fnd::PropertyList::makeDate(fnd::Date::now().dateByAddingTimeInterval(3600));
    cacheIndex()->setObject({ { "kAssetFilenameKey", "kept" }, { "kAssetExpirationKey", future } }, "cdn.example/kept.png");
    // Joined to the cache folder, this name would lead to the file beside it, which must be
    // neither served nor deleted.
    cacheIndex()->setObject({ { "kAssetFilenameKey", "../outside" }, { "kAssetExpirationKey", future } }, "cdn.example/evil.png");
    cacheIndex()->synchronize();
    writeFile(cacheFolder() / "kept", "kept");
    writeFile(cacheFolder() / "stray", "stray");
    // Shaped like a staging file of a download that never finished. No entry names it, so it is
    // swept like any stray.
    writeFile(cacheFolder() / ".0123.part-1", "half an image");
    writeFile(cacheFolder().parent_path() / "outside", "not ours");
    qmtest::LogLines log;

    // The first call sets the manager up and sweeps the folder, so index and files must be in
    // place before it.
    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    EXPECT_EQ(filesInCacheFolder(), std::set<std::string> { "kept" });
    EXPECT_EQ(cache.urlPath(fnd::URL::parse("https://cdn.example/kept.png")), cacheFolder() / "kept");
    EXPECT_FALSE(cache.urlPath(fnd::URL::parse("https://cdn.example/evil.png"))) << "an entry may only name a file in the folder";
    EXPECT_TRUE(std::filesystem::exists(cacheFolder().parent_path() / "outside"));
    // The stray and the unfinished part file. The one outside the folder is neither counted nor
    // touched.
    EXPECT_EQ(log.countContaining("removed 2 files"), 1u);
}

TEST_F(DownloadManagerSetUpTest, ADamagedIndexIsSetAsideAndItsFilesSwept)
{
    fnd::testing::ManualRunLoop loop;
    // The JSON breaks off in the middle of a string, as after an interrupted write, so the index
    // cannot be parsed.
    writeFile(fnd::applicationDataDirectory() / "Preferences" / "crvndownloadmanager.json", "{\"format\": \"QuillmereUser");
    writeFile(cacheFolder() / "0a1b", "an image");
    qmtest::LogLines log;

    auto& cache = CRVNDownloadManager::sharedDownloadManager();
    // With an empty index no entry names the image any more, so it counts as a stray and is swept,
    // even though it may have been cached properly.
    EXPECT_TRUE(filesInCacheFolder().empty());
    EXPECT_TRUE(cache.userDefaults()->dictionaryRepresentation().empty());
    EXPECT_GE(log.lines.size(), 2u) << "the set-aside index and the sweep are both reported";
    EXPECT_EQ(log.countContaining("removed 1 files"), 1u);
}

} // namespace
