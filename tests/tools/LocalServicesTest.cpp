// The local services answer the application's own request paths, in the shapes the application's
// readers take: replies go through the content model, the XML-to-dictionary parser and the
// schedule parser, so a shape the application cannot read fails here.
#include "tools/local_services/AdServerReplies.h"
#include "tools/local_services/LocalServices.h"
#include "tools/local_services/RunSettings.h"
#include "tools/local_services/VideoPlatformReplies.h"

#include "config/CRVNDeploymentSettings.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNScheduleModel.h"
#include "content/CRVNScheduleParser.h"
#include "content/CRVNScheduleShowItem.h"
#include "content/CRVNScheduleVideoItem.h"
#include "content/QMCollection.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "content/QMGleamwort.h"
#include "content/QMGleamwortItem.h"
#include "content/QMMenu.h"
#include "content/QMMenuCategory.h"
#include "content/QMMenuItem.h"
#include "content/QMMovie.h"
#include "content/QMParser.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "content/QMTweet.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/ManualRunLoop.h"
#include "util/CRVNDateUtil.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/XmlDictionaryParser.h"
#include "platform/sdk/MicrobloggingKit.h"
#include "config/CRVNConfiguration.h"
#include "content/CRVNInstagramService.h"
#include "content/QMInstagram.h"
#include "platform/graphics/Image.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>

namespace {

using qmlocal::LocalServices;
using qmlocal::Service;

// Runs the local services inside the test process and reads their replies through the
// application's own models, parsers and settings classes. The fixture starts a full set for a
// test, and its helpers fetch a path and hand back parsed JSON or XML, recording a failure when no
// reply comes or its status is wrong. Many tests follow data from one service to another: an
// address found in one reply is checked to begin with a service's origin, cut down to its path and
// fetched there. Tests that need special options, ports or catalogues start their own set instead
// of using the fixture.
class LocalServicesTest : public ::testing::Test {
protected:
    // A failed start leaves the pointer null and the test body still runs, so the fixture's tests
    // open with ASSERT_TRUE(services) before they use client(), which dereferences it.
    void SetUp() override { services = startServices({}); }

    // Passes ownership of the running set to the caller. The ASSERT macros can't be used in a
    // function that returns a value, so a failed start is recorded with ADD_FAILURE and told to
    // the caller as null.
    static std::unique_ptr<LocalServices> startServices(qmlocal::LocalServicesOptions options)
    {
        auto started = LocalServices::start(std::move(options));
        if (!started.ok())
            ADD_FAILURE() << started.error().localizedDescription();
        return started.ok() ? std::move(started).value() : nullptr;
    }

    // Drawing a large picture may take the loaded machine longer than the client's usual 5 s.
    httplib::Client client(Service service) const
    {
        // A new client is made for each call, so no connection or header carries over from an
        // earlier request. A test that wants to be known again, as with the identity cookie, has
        // to send the header itself.
        httplib::Client client("127.0.0.1", services->port(service));
        client.set_read_timeout(60, 0);
        return client;
    }

    // A wrong status or content type is recorded but the body is still returned, so a caller that
    // expects 404 can go on to read the error object. The content type is asked of error replies
    // too. A body that is not JSON comes back as a discarded value instead of an exception, and a
    // missing reply as JSON null.
    nlohmann::json getJSON(Service service, const std::string& path, int expectedStatus = 200) const
    {
        auto reply = client(service).Get(path);
        if (!reply) {
            ADD_FAILURE() << "no reply to " << path;
            return nullptr;
        }
        EXPECT_EQ(reply->status, expectedStatus) << path;
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json") << path;
        return nlohmann::json::parse(reply->body, nullptr, false);
    }

    // Expects status 200 even where the answer is a refusal, because the entitlement replies tell
    // a refusal in their body. replyHeaders may be null; it is filled once a reply has arrived, so
    // without one the caller's headers stay as they were.
    nlohmann::json postJSON(Service service, const std::string& path, const std::string& body, const char* type,
        const httplib::Headers& headers = {}, httplib::Headers* replyHeaders = nullptr) const
    {
        auto reply = client(service).Post(path, headers, body, type);
        if (!reply) {
            ADD_FAILURE() << "no reply to " << path;
            return nullptr;
        }
        EXPECT_EQ(reply->status, 200) << path;
        if (replyHeaders)
            *replyHeaders = reply->headers;
        return nlohmann::json::parse(reply->body, nullptr, false);
    }

    // The document's root element becomes the returned object itself, with its name under
    // "__name". Attributes carry a leading underscore, the text of an element that also has
    // attributes is under "__text", and repeated elements become an array; the tests below index
    // the result by these rules.
    nlohmann::json getXML(Service service, const std::string& path) const
    {
        auto reply = client(service).Get(path);
        if (!reply) {
            ADD_FAILURE() << "no reply to " << path;
            return nullptr;
        }
        EXPECT_EQ(reply->status, 200) << path;
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/xml") << path;
        auto parsed = net::XmlDictionaryParser::parse(reply->body);
        EXPECT_TRUE(parsed.ok()) << reply->body;
        return parsed.ok() ? parsed.value() : nlohmann::json();
    }

    // Owned by the fixture, and GoogleTest makes a new fixture object for each test, so tickets,
    // cookies and keys of one test's set are not seen by the next. Ports and origins are read from
    // here, never written as fixed numbers.
    std::unique_ptr<LocalServices> services;
};

std::vector<std::string> names(const std::vector<std::shared_ptr<QMContent>>& items)
{
    std::vector<std::string> result;
    for (const auto& item : items)
        result.push_back(item ? item->name() : "<none>");
    return result;
}

TEST_F(LocalServicesTest, ContentServerRepliesReadAsTheApplicationsModels)
{
    ASSERT_TRUE(services);
    QMFeed featured(getJSON(Service::Content, "/api/feeds/home-featured"));
    EXPECT_EQ(names(featured.contentArray()),
        (std::vector<std::string> { "Lantern Bay", "The Kite Maker", "Copper & Thistle", "Lantern Bay Premiere Week", "Harbour of Small Hours", "Weekend Picks", "The Salt Road" }));
    // Asserted and not just expected, because the lines below index into the list. feedItems and
    // contentArray go over the same entries: the feature image is read from the feed item, the
    // name and type from its content.
    ASSERT_EQ(featured.feedItems().size(), 7u);
    // The Kite Maker is also the name of a movie in the catalogue. This entry is a promotion
    // bearing that name, so the type and not the name tells the two apart.
    EXPECT_EQ(featured.contentArray()[1]->contentType(), QMContentType::Promo);
    EXPECT_EQ(featured.contentArray()[3]->contentType(), QMContentType::Promo);
    EXPECT_EQ(featured.contentArray()[5]->contentType(), QMContentType::Collection);
    ASSERT_TRUE(featured.feedItems()[0]->featureImage());
    EXPECT_TRUE(featured.feedItems()[0]->featureImage()->imageURL());

    const nlohmann::json menuReply = getJSON(Service::Content, "/api/app-settings/phone");
    // The flag is read from the raw reply and not from QMMenu, which is built from the same object
    // afterwards.
    EXPECT_TRUE(QMParser::booleanConsistencyCheck(QMParser::valueForKey(menuReply, "has_telemetry_events")));
    QMMenu menu(menuReply);
    ASSERT_EQ(menu.menuCategories().size(), 3u);
    EXPECT_EQ(menu.menuCategories()[0]->linkType(), "Live");
    // The three items here and the four of the next category agree with the three shows and four
    // movies that the search index lists below; a show or movie added to the catalogue is likely
    // to move both counts.
    ASSERT_EQ(menu.menuCategories()[1]->menuItems().size(), 3u);
    EXPECT_EQ(menu.menuCategories()[1]->menuItems()[0]->linkType(), "Show");
    EXPECT_EQ(menu.menuCategories()[1]->menuItems()[0]->linkUrl(), "/api/shows/lantern-bay");
    EXPECT_EQ(menu.menuCategories()[2]->menuItems().size(), 4u);

    const nlohmann::json index = getJSON(Service::Content, "/api/search-index.json");
    auto shows = QMParser::parseShowsFromArray(index["shows"]);
    ASSERT_EQ(shows.size(), 3u);
    EXPECT_EQ(shows[0]->filteredEpisodesArray().size(), 9u);
    // The short videos may be absent, so they are tested before they are dereferenced. They are
    // counted apart from the episodes: nine episodes and four short videos for the first show.
    ASSERT_TRUE(shows[0]->shortformVideos());
    EXPECT_EQ(shows[0]->shortformVideos()->size(), 4u);
    EXPECT_EQ(QMParser::parseMoviesFromArray(index["movies"]).size(), 4u);
}

TEST_F(LocalServicesTest, ContentItemsAreFoundByTheirEndpointsAndLinks)
{
    ASSERT_TRUE(services);
    // A slug in the path and the platform id lead to the same show: partner_api_id read here is
    // the id that the later requests put in the slug's place.
    QMShow show(getJSON(Service::Content, "/api/shows/lantern-bay"));
    EXPECT_EQ(show.partner_api_id(), "QMS100");
    ASSERT_EQ(show.seasons().size(), 3u);
    EXPECT_EQ(show.lockedEpisodes(), 5);
    const auto episodes = show.filteredEpisodesArray();
    ASSERT_FALSE(episodes.empty());
    EXPECT_EQ(episodes[0]->season_num(), 1);
    EXPECT_TRUE(episodes[0]->url());

    // Links name a show by its video platform id.
    EXPECT_EQ(QMShow(getJSON(Service::Content, "/api/shows/QMS100")).name(), "Lantern Bay");
    QMVideo episode(getJSON(Service::Content, "/api/shows/QMS100/episodes/QZVT1002"));
    EXPECT_EQ(episode.name(), "Low Tide");
    EXPECT_EQ(episode.accessLevel(), "1");
    // The show in the path counts, not just the video: QZVT1002 was found under QMS100 a few lines
    // above and is not found under QMS200.
    getJSON(Service::Content, "/api/shows/QMS200/episodes/QZVT1002", 404);

    const nlohmann::json shortform = getJSON(Service::Content, "/api/shows/the-salt-road/shortform");
    ASSERT_EQ(QMParser::parseVideosFromArray(shortform["videos"]).size(), 1u);

    QMCollection collection(getJSON(Service::Content, "/api/collections/weekend-picks"));
    EXPECT_EQ(names(collection.items()), (std::vector<std::string> { "The Salt Road", "The Kite Maker", "Copper & Thistle" }));

    QMCollection movies(getJSON(Service::Content, "/api/app-settings/tv/collections/movies"));
    // This collection is reached through the television settings, not through the collections path
    // used above, and still has to read as a QMCollection. Its four items are as many as the
    // movies in the search index.
    EXPECT_TRUE(movies.is_movies_collection());
    EXPECT_EQ(movies.items().size(), 4u);

    QMMovie movie(getJSON(Service::Content, "/api/movies/QZVT5001"));
    EXPECT_EQ(movie.name(), "Harbour of Small Hours");
    EXPECT_EQ(movie.accessLevel(), "1");
    // The type the link router and the cards read: a movie and an episode's video, exactly so.
    EXPECT_EQ(movie.type_for_feed(), "Movie");
    // An episode can also be asked for without naming its show, and must then still read as an
    // episode.
    EXPECT_EQ(QMVideo(getJSON(Service::Content, "/api/episodes/QZVT1001")).type_for_feed(), "Episode");

    // getJSON checks the content type as well, so an unknown show, movie, collection or episode
    // has to answer 404 with a JSON type and not with a plain error page.
    for (const char* missing : { "/api/shows/no-such-show", "/api/movies/nothing", "/api/collections/nothing", "/api/episodes/QZVT9999" })
        getJSON(Service::Content, missing, 404);
}

TEST_F(LocalServicesTest, ArtworkOfTheCatalogueIsServedAsPNGsOfItsSize)
{
    ASSERT_TRUE(services);
    const nlohmann::json show = getJSON(Service::Content, "/api/shows/copper-and-thistle");
    struct Case {
        std::string url;
        uint32_t width;
    };
    // The width grows with the scale in the key: the phone poster is 240 wide at 1x and 3 x 240 =
    // 720 at 3x. The thumbnail's 640 at 2x means 320 at 1x.
    const std::vector<Case> cases {
        { show["poster_phone_image"]["v1x"], 240 },
        { show["poster_phone_image"]["v3x"], 720 },
        { show["thumbnail"]["v2x"], 640 },
    };
    for (const auto& test : cases) {
        const std::string origin = services->origin(Service::Images);
        // rfind with start position 0 can match at index 0 alone, which makes it a test for a
        // prefix. The substr below relies on it: with another origin in front, the cut would give
        // a wrong path. The same pair of steps is used throughout these tests.
        ASSERT_EQ(test.url.rfind(origin, 0), 0u) << test.url;
        // The application appends its size and quality query; the server takes the path.
        auto reply = client(Service::Images).Get(test.url.substr(origin.size()) + "?imwidth=320&impolicy=hq");
        ASSERT_TRUE(reply) << test.url;
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "image/png");
        // A PNG opens with an 8-byte signature, then 4 bytes of chunk length and 4 of chunk type;
        // width and height follow in bytes 16 to 23. More than 24 bytes are therefore needed
        // before the reads below are allowed.
        ASSERT_GT(reply->body.size(), 24u);
        EXPECT_EQ(reply->body.substr(1, 3), "PNG");
        const auto* bytes = reinterpret_cast<const unsigned char*>(reply->body.data());
        // PNG numbers have their highest byte first. A width of 720 is stored as 00 00 02 D0,
        // which gives 2 x 256 + 208 = 720. The cast to unsigned char matters, since a plain char
        // of D0 could be negative and spoil the sum.
        const uint32_t width = (bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19];
        EXPECT_EQ(width, test.width) << test.url;
    }
    // A name that gives its own size is drawn at that size; one too large falls back to the default.
    struct Named {
        std::string path;
        uint32_t width;
        uint32_t height;
    };
    // The last two names miss a usable size in different ways: 90000 is beyond what is drawn, and
    // "no-size-x" has an x without digits around it. Both still answer 200, at 640 x 360.
    for (const Named& named : std::vector<Named> { { "/photos/lantern-bay/harbour-1080x1350.png", 1080, 1350 },
             { "/photos/lantern-bay/pier-300x200.png", 300, 200 },
             { "/photos/lantern-bay/huge-90000x10.png", 640, 360 },
             { "/photos/lantern-bay/no-size-x.png", 640, 360 } }) {
        auto reply = client(Service::Images).Get(named.path);
        ASSERT_TRUE(reply) << named.path;
        ASSERT_EQ(reply->status, 200) << named.path;
        ASSERT_GT(reply->body.size(), 24u);
        const auto* bytes = reinterpret_cast<const unsigned char*>(reply->body.data());
        EXPECT_EQ(uint32_t((bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19]), named.width) << named.path;
        // The height is in the four bytes after the width: 1350 is stored as 00 00 05 46, and 5 x
        // 256 + 70 = 1350.
        EXPECT_EQ(uint32_t((bytes[20] << 24) | (bytes[21] << 16) | (bytes[22] << 8) | bytes[23]), named.height) << named.path;
    }
    // Made-up names ending in .png were drawn above; a name ending in .gif is not found.
    auto notAPicture = client(Service::Images).Get("/shows/copper-and-thistle/poster.gif");
    ASSERT_TRUE(notAPicture);
    EXPECT_EQ(notAPicture->status, 404);
}

// The images service shrinks a picture to the "resize" the application asks for, as the image
// network does: the shape kept, never enlarged, an unreadable value ignored.
// A display slot's sponsor image: its size read from the path, at twice the points; any other path,
// or a side of no digits, of more than four or of none, gives nothing.
TEST(AdServerRepliesTest, SponsorImagesTakeTheirSizeFromThePath)
{
    const auto image = qmlocal::sponsorImagePNG("/ads/sponsors/120x40.png");
    ASSERT_TRUE(image);
    const auto decoded = gfx::Image::imageWithData(*image);
    ASSERT_TRUE(decoded.ok());
    // The path says 120 x 40 points, so at two pixels to the point the picture is 240 x 80.
    EXPECT_EQ(decoded.value()->pixelWidth(), 240);
    EXPECT_EQ(decoded.value()->pixelHeight(), 80);
    // In turn these have a fifth digit, no width, no height, a side of zero, another file ending,
    // another separator, a third number, no size at all, another folder and a minus sign. The
    // result is empty in each case, not a picture of some default size as the images service would
    // draw.
    for (const char* path : { "/ads/sponsors/12345x40.png", "/ads/sponsors/x40.png", "/ads/sponsors/120x.png", "/ads/sponsors/0x40.png",
             "/ads/sponsors/120x40.jpg", "/ads/sponsors/120y40.png", "/ads/sponsors/1x2x3.png", "/ads/sponsors/.png", "/ads/other/120x40.png",
             "/ads/sponsors/-1x40.png" }) {
        EXPECT_FALSE(qmlocal::sponsorImagePNG(path)) << path;
    }
}

TEST_F(LocalServicesTest, PicturesArriveShrunkToTheAskedSize)
{
    ASSERT_TRUE(services);
    struct Case {
        std::string query;
        int width;
        int height;
    };
    // The side not given follows from the shape: 1080 x 750 / 1920 = 421.875, rounded to 422, and
    // 1920 x 540 / 1080 = 960. With both sides given the smaller scale wins: 480 / 1920 = 0.25
    // against 480 / 1080 = 0.44, so the height is 1080 x 0.25 = 270. A width of 4000 would enlarge
    // the picture and "wide" is no number, so both leave it at full size.
    const std::vector<Case> cases {
        { "?resize=750px:*&output-quality=90", 750, 422 }, // the 1920 x 1080 feature picture on a phone
        { "?resize=*:540px", 960, 540 },
        { "?resize=480px:480px", 480, 270 },
        { "?resize=4000px:*", 1920, 1080 },
        { "?resize=wide:*", 1920, 1080 },
        { "", 1920, 1080 },
    };
    for (const auto& c : cases) {
        auto reply = client(Service::Images).Get("/promos/lantern-bay-season-two/feature@3x.png" + c.query);
        ASSERT_TRUE(reply) << c.query;
        ASSERT_EQ(reply->status, 200) << c.query;
        // The picture is decoded in full, so a body that is cut short or no longer a picture after
        // shrinking fails here as well.
        auto picture = gfx::Image::imageWithData(reply->body);
        ASSERT_TRUE(picture.ok()) << c.query;
        EXPECT_EQ(picture.value()->pixelWidth(), c.width) << c.query;
        EXPECT_EQ(picture.value()->pixelHeight(), c.height) << c.query;
    }
}

TEST_F(LocalServicesTest, GeolocationSetsTheIdentityCookieAndKnowsTheViewerAgain)
{
    ASSERT_TRUE(services);
    const std::string path = "/vp2/ws/utils/2021/geo/video/geolocation";
    const std::string form = "brand=002&device=003_1&ak=devpartnerkey00000000000&type=gt";
    httplib::Headers headers;
    const nlohmann::json first = postJSON(Service::VideoPlatform, path, form, "application/x-www-form-urlencoded", {}, &headers);
    // A reply without the header gives an empty string, which then fails the prefix check with a
    // readable message.
    const std::string setCookie = headers.find("Set-Cookie") == headers.end() ? "" : headers.find("Set-Cookie")->second;
    ASSERT_EQ(setCookie.rfind("ZOLT=", 0), 0u) << setCookie;
    // The id runs from behind "ZOLT=", five characters, to the first semicolon. In "ZOLT=abc;
    // Path=/" the semicolon is at index 8, so substr(5, 3) gives abc. Without a semicolon the
    // count becomes huge and substr takes the rest of the string.
    const std::string userId = setCookie.substr(5, setCookie.find(';') - 5);
    EXPECT_EQ(first["user"]["id"], userId);
    // These are checked for presence alone; the id, the address and the time are the fields whose
    // values this test looks at.
    for (const char* key : { "zipcode", "allowed", "city", "country", "ip", "proxy", "state", "useragent", "time", "isp" })
        EXPECT_TRUE(first["user"].contains(key)) << key;
    // The address is told twice, once directly and once under "xff", and the two must agree.
    EXPECT_EQ(first["user"]["xff"]["ip"], first["user"]["ip"]);
    // The time's last part is its zone, and the schedule format reads it.
    const std::string time = first["user"]["time"];
    CRVNScheduleVideoItem item;
    item.setAvaildate(time);
    EXPECT_TRUE(item.availdateFormated()) << time;

    // The identity is the second cookie in the header on purpose: the service has to look through
    // the pairs and can't take the start of the header for it.
    const nlohmann::json again = postJSON(Service::VideoPlatform, path, form, "application/x-www-form-urlencoded", { { "Cookie", "other=1; ZOLT=" + userId } });
    EXPECT_EQ(again["user"]["id"], userId);
    // The value holds a double quote, which is not accepted as an identity. The request still
    // succeeds, but the viewer gets a different id and the quote is not echoed.
    const nlohmann::json forged = postJSON(Service::VideoPlatform, path, form, "application/x-www-form-urlencoded", { { "Cookie", "ZOLT=a\"b" } });
    EXPECT_NE(forged["user"]["id"], "a\"b");
}

// A run with a set day and time of day tells them in the viewer's zone, whatever the clock says.
TEST(LocalServicesTimeOfDayTest, TheSetDayAndTimeAreTheViewersWhateverTheClockSays)
{
    // The three origins are made-up names that the catalogue is loaded with. The table below needs
    // a loaded catalogue because viewerMoment takes one, and its expected values are New York
    // times.
    auto catalogue = qmlocal::SampleCatalogue::load(qmlocal::SampleCatalogue::defaultDirectory(), { "http://images.test", "http://vp.test", "http://web.test" });
    ASSERT_TRUE(catalogue.ok()) << catalogue.error().localizedDescription();
    struct Case {
        double now; // seconds since 1970
        // Without a value, the day is the one the viewer has at "now", which may differ from the
        // day in UTC.
        std::optional<std::string> day;
        // Minutes since the viewer's midnight, so 08:45 is 525. Without a value, the time of day
        // is that of "now".
        std::optional<int> minutes;
        double expected;
    };
    // The numbers can be checked against each other. Midnight of 14 December in New York is
    // 1797224400; 525 minutes are 31500 s, giving 1797255900, and 1439 minutes are 86340 s, giving
    // 1797310740. On 8 March midnight is 1772946000 and 150 minutes later it is 1772955000, which
    // clocks show as 03:30 because the hour from 02:00 was skipped.
    const Case cases[] = {
        { 1797271200, std::nullopt, 8 * 60 + 45, 1797255900 }, // 14 Dec 2026 13:00 in New York: 08:45 that morning
        { 1797303600, std::nullopt, 8 * 60 + 45, 1797255900 }, // 15 Dec 03:00 UTC is still the 14th in New York
        { 1797271200, std::nullopt, 0, 1797224400 },
        { 1797271200, std::nullopt, 23 * 60 + 59, 1797310740 },
        { 1772971200, std::nullopt, 2 * 60 + 30, 1772955000 }, // 8 Mar 2026 skips 02:00 to 03:00: 03:30 EDT
        { 1797271200, "2026-01-15", 8 * 60 + 45, 1768484700 }, // the virtual clock's first day, 08:45 EST
        { 1797271200, "2026-01-15", std::nullopt, 1768500000 }, // that day at the clock's 13:00
        { 1797271200, std::nullopt, std::nullopt, 1797271200 },
    };
    for (const auto& c : cases) {
        // A missing time is shown as -1, because 0 is a real case here: midnight.
        SCOPED_TRACE(std::to_string(c.now) + " " + c.day.value_or("today") + " at " + std::to_string(c.minutes.value_or(-1)));
        EXPECT_EQ(qmlocal::viewerMoment(catalogue.value(), fnd::Date::dateWithTimeIntervalSince1970(c.now), c.day, c.minutes).timeIntervalSince1970(),
            c.expected);
    }

    // The services' geolocation reply carries it, in the form the schedule reads.
    qmlocal::LocalServicesOptions options;
    options.day = "2026-01-15";
    options.timeOfDay = 8 * 60 + 45;
    // The options are moved into the services and must not be read after this line.
    auto started = LocalServices::start(std::move(options));
    ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
    httplib::Client client("127.0.0.1", started.value()->port(Service::VideoPlatform));
    auto reply = client.Post("/vp2/ws/utils/2021/geo/video/geolocation", "brand=002", "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    const std::string time = nlohmann::json::parse(reply->body)["user"]["time"];
    // With day and time both set the whole text can be compared, down to seconds of 00. The offset
    // is the winter one, -0500.
    EXPECT_EQ(time, "Thu, 15 Jan 2026 08:45:00 -0500");
    CRVNScheduleVideoItem item;
    item.setAvaildate(time);
    ASSERT_TRUE(item.availdateFormated()) << time;
    // 08:45 at -0500 is 13:45 UTC, the same second as the table's row for 15 January with 525
    // minutes. The reply and viewerMoment must agree on it.
    EXPECT_EQ(item.availdateFormated()->timeIntervalSince1970(), 1768484700);
}

TEST_F(LocalServicesTest, EntitlementGrantsCarryAFreshSessionKeyAndLockedVideosNeedAToken)
{
    ASSERT_TRUE(services);
    // Shared by the requests to the authorize path, with the token left empty; each request
    // appends its own video_id.
    const std::string form = "brand=002&device=003_1&video_type=lf&token_type=ap&token=&prefBitrate=5&ak=k&zipcode=04631&user_id=u";
    const std::string authorize = "/vp2/ws-secure/entitlement/2020/authorize";
    const nlohmann::json first = postJSON(Service::VideoPlatform, authorize, form + "&video_id=QZVT1001", "application/x-www-form-urlencoded");
    // The same request is sent a second time, because the session key has to be a new one for each
    // grant and not one fixed for a video or a viewer.
    const nlohmann::json second = postJSON(Service::VideoPlatform, authorize, form + "&video_id=QZVT1001", "application/x-www-form-urlencoded");
    ASSERT_TRUE(first["uplynkData"]["sessionKey"].is_string());
    // The key is a ready piece of a query string, "pbs=" and a value, and not a bare value. The
    // asset information path in a later test takes a parameter of the same name.
    EXPECT_EQ(first["uplynkData"]["sessionKey"].get<std::string>().rfind("pbs=qmsession-", 0), 0u) << first.dump();
    EXPECT_NE(first["uplynkData"]["sessionKey"], second["uplynkData"]["sessionKey"]);
    // A grant is told apart from a refusal by this list: here it must be empty, while a refusal
    // has one entry in it.
    EXPECT_TRUE(first["errors"]["errors"].empty());

    // A locked video, the live channel a receiver asks for (and an unknown one) without a token the
    // TV-provider service issued: refused.
    const nlohmann::json refusal = { { "errors", { { { "code", "1203" }, { "message", "Sign in with your TV provider to watch this video." } } } } };
    for (const std::string video : { "QZVT1002", "QMLIVE01", "QZVT9999" }) {
        const nlohmann::json locked = postJSON(Service::VideoPlatform, authorize, form + "&video_id=" + video, "application/x-www-form-urlencoded");
        // The whole object is compared, so a refusal that also carried a session key would fail.
        // The unknown video gives the same answer as a locked one, not a 404.
        EXPECT_EQ(locked, (nlohmann::json { { "errors", refusal } })) << video;
    }
    const nlohmann::json live = postJSON(Service::VideoPlatform, "/vp2/ws-secure/entitlement/2020/playmanifest",
        "brand=002&device=003_1&video_type=live&token_type=ap&token=forged&prefBitrate=5&ak=k&zipcode=04631&user_id=u",
        "application/x-www-form-urlencoded");
    // The token here is filled in but was not issued by the service, so having some text in the
    // field is not enough. This path wraps its refusal one level deeper than authorize does, under
    // "entitlement".
    EXPECT_EQ(live, (nlohmann::json { { "entitlement", { { "errors", refusal } } } }));
}

TEST_F(LocalServicesTest, VideoInformationDescribesEpisodesMoviesAndUnknownIds)
{
    ASSERT_TRUE(services);
    const std::string prefix = "/vp2/ws/s/contents/2015/videos/json/002/003_1/lf,sf,es,mp/-1/-1/";
    const nlohmann::json episode = getJSON(Service::VideoPlatform, prefix + "QZVT1003/-1/-1");
    // In these replies an element's attributes are written with "@" and its text as "$", where the
    // XML parser's dictionaries have "_" and "__text". With a count of 1, "video" is the object
    // itself and not a list of one, which is why the next line can index it by name.
    EXPECT_EQ(episode["videos"]["@count"], 1);
    const nlohmann::json& video = episode["videos"]["video"];
    EXPECT_EQ(video["@id"], "QZVT1003");
    EXPECT_EQ(video["@accesslevel"], "1");
    EXPECT_EQ(video["title"], "Fog Signal");
    EXPECT_EQ(video["season"]["@num"], 2);
    EXPECT_EQ(video["number"], 1);
    EXPECT_EQ(video["duration"]["$"], 2640000);
    // The air date in the platform's own form, which the application's date reading takes.
    EXPECT_EQ(video["airdates"]["airdate"], "Thu, 5 Nov 2026 12:00:00 -0500");
    // The day is a single digit, "5" and not "05", so this also shows that dateValue accepts a day
    // without a leading zero.
    EXPECT_TRUE(dateValue(video["airdates"]["airdate"].get<std::string>()));
    EXPECT_EQ(video["show"]["@id"], "QMS100");
    EXPECT_EQ(video["show"]["trackcode"]["generic"]["cgenre"], "Drama");
    ASSERT_TRUE(video["assets"]["asset"].is_array());
    EXPECT_EQ(video["assets"]["asset"][1]["@storagetype"], "uplynk");
    EXPECT_TRUE(video["tvrating"].contains("rating"));
    EXPECT_TRUE(video["adtarget"]["freewheel"].contains("cshow"));

    // A movie belongs to no show, yet the reply has the same layout as an episode's: the "show"
    // entry is filled with the movie's own title, and the genre is "movies".
    const nlohmann::json movie = getJSON(Service::VideoPlatform, prefix + "QZVT5002/-1/-1");
    EXPECT_EQ(movie["videos"]["video"]["show"]["trackcode"]["generic"]["cgenre"], "movies");
    EXPECT_EQ(movie["videos"]["video"]["show"]["title"], "The Kite Maker");

    // An unknown id is an answer with a count of 0, not an error: getJSON expects status 200 here.
    // The content service, by contrast, answers 404 for an unknown item.
    EXPECT_EQ(getJSON(Service::VideoPlatform, prefix + "QZVT0000/-1/-1")["videos"]["@count"], 0);
}

TEST_F(LocalServicesTest, LiveChannelAndItsAssetsAreDescribed)
{
    ASSERT_TRUE(services);
    const nlohmann::json channel = getJSON(Service::VideoPlatform, "/vp2/ws/s/contents/2016/channels/json/002/002_2/json")["channels"]["channel"];
    EXPECT_EQ(channel["@id"], "QMLIVE01");
    // The same access level as the locked episode QZVT1002, and the entitlement test shows the
    // channel refused without a token.
    EXPECT_EQ(channel["@accesslevel"], "1");
    EXPECT_EQ(channel["tvrating"]["rating"], "TV-14");
    // The channel has one asset, so "asset" is an object here, where an episode's reply has an
    // array in the same place. The address under "$" leads back to the video platform service.
    const std::string url = channel["assets"]["asset"]["$"];
    EXPECT_EQ(url.rfind(services->origin(Service::VideoPlatform), 0), 0u) << url;

    struct Case {
        const char* asset;
        bool isAd;
    };
    // One name for each answer: "ad-break-1" is reported as an advertisement and the id of an
    // episode is not. The reply also repeats the name that was asked for.
    for (const Case& test : { Case { "ad-break-1", true }, Case { "QZVT1001", false } }) {
        const nlohmann::json info = getJSON(Service::VideoPlatform, std::string("/player/assetinfo/") + test.asset + ".json?pbs=s1&cdn=ec");
        EXPECT_EQ(info["error"], 0);
        EXPECT_EQ(info["is_ad"], test.isAd) << test.asset;
        EXPECT_EQ(info["asset"], test.asset);
        EXPECT_TRUE(info["desc"].is_string());
    }
}

TEST_F(LocalServicesTest, ProviderListIsXMLOfDistributorsWithTiersAndLogos)
{
    ASSERT_TRUE(services);
    // The provider name in the query is percent-encoded because of its space. The web site's test
    // asks for the same list without it and finds the same provider first.
    const nlohmann::json list = getXML(Service::VideoPlatform, "/watch/apis/partners/v1/distributors/crvn/ipad3?ak=devpartnerkey00000000000&isp=Harbourline%20Cable");
    EXPECT_EQ(list["__name"], "distributors");
    ASSERT_TRUE(list["distributor"].is_array());
    ASSERT_EQ(list["distributor"].size(), 4u);
    const nlohmann::json& first = list["distributor"][0];
    EXPECT_EQ(first["_id"], "Harbourline");
    EXPECT_EQ(first["_tier"], "0");
    EXPECT_EQ(first["name"], "Harbourline Cable");
    // A link has attributes beside its text, so the text is under "__text"; the plain "name"
    // element above reads as a string directly.
    EXPECT_TRUE(first["link"]["__text"].is_string());
    ASSERT_EQ(first["thumbnails"]["thumbnail"].size(), 2u);
    EXPECT_EQ(first["thumbnails"]["thumbnail"][0]["_type"], "selector");
    EXPECT_EQ(first["thumbnails"]["thumbnail"][0]["__text"], services->origin(Service::Images) + "/providers/Harbourline/selector.png");
    // A provider without a tier is listed without the attribute, not with an empty one, so a
    // reader has to allow for its absence.
    EXPECT_FALSE(list["distributor"][3].contains("_tier"));
}

TEST_F(LocalServicesTest, ScheduleListsTheLineUpOfEveryAskedDayInTheAskedZone)
{
    ASSERT_TRUE(services);
    const nlohmann::json reply = getXML(Service::VideoPlatform, "/watch/apis/partners/v2/schedule/crvn/crvn_iphone/20261212/20261214/-0500?ak=k");
    auto schedule = CRVNScheduleParser().parseSchedule(reply);
    ASSERT_TRUE(schedule);
    // Both end days are included: 12, 13 and 14 December are three days, and 30 entries make ten
    // for each day of the line-up.
    ASSERT_EQ(schedule->video().size(), 30u);
    const auto& first = schedule->video().front();
    EXPECT_EQ(first->availdate(), "Sat, 12 Dec 2026 06:00:00 -0500");
    ASSERT_TRUE(first->availdateFormated());
    // 06:00 at -0500 is 11:00 UTC. Midnight of 12 December in that zone is 1797051600, and six
    // hours, 21600 s, later is 1797073200.
    EXPECT_EQ(first->availdateFormated()->timeIntervalSince1970(), 1797073200);
    EXPECT_EQ(first->_id(), "QZVT3001");
    EXPECT_EQ(first->title(), "Marsh and Mill"); // the show's name comes apart
    ASSERT_TRUE(first->show());
    EXPECT_EQ(first->show()->name(), "The Salt Road");
    // A movie has no title of its own beside its name.
    const auto movie = std::find_if(schedule->video().begin(), schedule->video().end(), [](const auto& v) { return v->_id() == "QZVT5002"; });
    ASSERT_NE(movie, schedule->video().end());
    // value_or makes a missing title and an empty one pass alike, since for a movie it matters
    // just that no second title is shown beside the name.
    EXPECT_EQ((*movie)->title().value_or(""), "");
    ASSERT_TRUE((*movie)->show());
    EXPECT_EQ((*movie)->show()->name(), "The Kite Maker");

    // A named zone is taken as well; a day that is not a date is refused.
    EXPECT_EQ(CRVNScheduleParser().parseSchedule(getXML(Service::VideoPlatform, "/watch/apis/partners/v2/schedule/crvn/crvn_ipad/20260701/20260701/UTC"))->video().front()->availdate(),
        "Wed, 1 Jul 2026 06:00:00 +0000");
    // The last day and the zone are good, so the 400 is owed to the first day alone.
    auto refused = client(Service::VideoPlatform).Get("/watch/apis/partners/v2/schedule/crvn/crvn_ipad/yesterday/20260701/UTC");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
}

TEST(LocalServicesTelemetryTest, PostsOfEventArraysAreKeptLoggedAndTold)
{
    // The log goes to a file of the test's own data directory, so that the exact lines can be
    // compared at the end.
    const auto log = qmtest::dataDirectory() / "telemetry.log";
    std::ostringstream told;
    qmlocal::LocalServicesOptions options;
    options.telemetryLog = log;
    // The services keep a pointer to this stream, not a copy. It is declared before them and so
    // outlives them.
    options.telemetryEcho = &told;
    auto started = LocalServices::start(options);
    ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
    auto& services = *started.value();
    httplib::Client client("127.0.0.1", services.port(Service::Telemetry));

    const nlohmann::json first = nlohmann::json::array({ { { "event_name", "app_launched" } }, { { "event_name", "app_foreground" } } });
    // The echo names an event in three ways, and this post has one of each: by its "event_name",
    // by the "event_type" inside "video_event", and "?" when it has neither. The type "intiate" is
    // passed on exactly as it was sent.
    const nlohmann::json second = nlohmann::json::array({ { { "event_name", "session_started" }, { "session_id", "s1" } },
        { { "video_event", { { "event_type", "intiate" }, { "video_id", "QZVT3001" } } } }, { { "other", 1 } } });
    for (const auto& post : { first, second }) {
        auto reply = client.Post("/events", post.dump(), "application/json; charset=UTF-8");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
    // The first is valid JSON, even a proper event, but not inside an array; the second is not
    // JSON. Both are refused with 400 and must leave no trace in the lists checked below.
    for (const char* wrong : { "{\"event_name\":\"app_launched\"}", "not json" }) {
        auto reply = client.Post("/events", wrong, "application/json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400) << wrong;
    }

    // The kept events form one flat list in order of arrival, so the two from the first post and
    // the three from the second run on as five. The log differs: it has a line for each accepted
    // post, with that post's array unchanged.
    const nlohmann::json expected = nlohmann::json::array({ first[0], first[1], second[0], second[1], second[2] });
    EXPECT_EQ(services.telemetryEvents(), expected);
    auto listed = client.Get("/events");
    ASSERT_TRUE(listed);
    EXPECT_EQ(nlohmann::json::parse(listed->body), expected);
    // Stopped before the log and the echo are read, so both are looked at after the services have
    // ended.
    services.stop();

    std::ifstream file(log);
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(file, line))
        lines.push_back(nlohmann::json::parse(line));
    EXPECT_EQ(lines, (std::vector<nlohmann::json> { first, second }));
    // The echo has one line for each accepted post, with the count first and then the names in
    // order. The two refused posts add no line.
    EXPECT_EQ(told.str(), "telemetry: 2 event(s): app_launched, app_foreground\ntelemetry: 3 event(s): session_started, intiate, ?\n");
}

TEST_F(LocalServicesTest, SupportServesItsDocumentAndTakesTickets)
{
    ASSERT_TRUE(services);
    const nlohmann::json document = getXML(Service::Support, "/vp2/ws/utils/2013/support/002/003_1");
    ASSERT_TRUE(document["help"]["issue"].is_array());
    EXPECT_EQ(document["help"]["issue"][0]["title"], "Watching videos");
    const std::string answer = document["help"]["issue"][0]["topics"]["topic"][0]["desc"];
    // The tag is found inside the string and not as a child element, so the document has to send
    // the answer's markup escaped or as character data for the XML parser to keep it as text.
    EXPECT_NE(answer.find("<br>"), std::string::npos) << answer;
    // A question without an answer, and an answer with a run of blanks.
    const auto& live = document["help"]["issue"][1]["topics"]["topic"];
    ASSERT_TRUE(live.is_array());
    EXPECT_FALSE(live.back().contains("desc"));
    EXPECT_NE(live.front()["desc"].get<std::string>().find("  "), std::string::npos);
    ASSERT_TRUE(document["feedback"]["form"]["select"]["option"].is_array());
    EXPECT_EQ(document["feedback"]["form"]["select"]["option"][0]["_value"], "general");
    EXPECT_EQ(document["feedback"]["form"]["select"]["option"][0]["__text"], "General Feedback");
    const std::string ticketTemplate = document["feedback"]["ticket"];
    // The ticket is a template: the text between percent signs marks a place to be filled in, and
    // must reach the reader unfilled.
    EXPECT_NE(ticketTemplate.find("%ISSUE_ID%"), std::string::npos);

    struct Case {
        std::string body;
        std::string status;
    };
    // The bodies are form-encoded: %3A is a colon, %20 a space, %0A a line break and %40 an at
    // sign. An empty ticket and a missing one are refused alike. In the last two rows the mail
    // address's host picks the outcome, so that the application's handling of a refusal and of an
    // incomplete response can be tried.
    const std::vector<Case> cases {
        { "ticket=Issue%3A%20playback%0AE-mail%3A%20a%40b.example&brand=002&device=003_1", "201" },
        { "ticket=&brand=002&device=003_1", "400" },
        { "brand=002&device=003_1", "400" },
        { "ticket=E-mail%3A%20x%40refused.invalid&brand=002&device=003_1", "400" },
        { "ticket=E-mail%3A%20x%40nostatus.invalid&brand=002&device=003_1", "" }, // a response without a status
    };
    for (const auto& test : cases) {
        auto reply = client(Service::Support).Post("/vp2/ws/utils/2013/support/ticket/create", test.body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply);
        // The HTTP status is 200 for a refused ticket too; the real outcome is the status
        // attribute of the response element, read below.
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/xml");
        auto parsed = net::XmlDictionaryParser::parse(reply->body);
        ASSERT_TRUE(parsed.ok());
        // The response element sits under the document's root, as the application reads it.
        const nlohmann::json response = parsed.value().value("response", nlohmann::json());
        ASSERT_TRUE(response.is_object()) << reply->body;
        // A missing attribute reads as an empty string, which is what the last row expects.
        EXPECT_EQ(response.value("_status", ""), test.status) << test.body;
    }
    // Of the five bodies posted, just the accepted one is kept, and it is kept decoded: the %0A
    // has become a real line break.
    EXPECT_EQ(services->tickets(), (std::vector<std::string> { "Issue: playback\nE-mail: a@b.example" }));
}

TEST(LocalServicesPortsTest, AskedPortsAreUsedAndATakenPortIsNamed)
{
    // Holds a port for the length of the test, so that the first start below is sure to find it in
    // use.
    qmtest::TestHttpServer taken;
    qmlocal::LocalServicesOptions options;
    options.ports[Service::Support] = taken.port();
    auto refused = LocalServices::start(options);
    ASSERT_FALSE(refused.ok());
    // The message has to name both the service and the port, so that someone who set several ports
    // knows which one to change.
    EXPECT_EQ(refused.error().localizedDescription(), "the support service could not listen on port " + std::to_string(taken.port()) + " of 127.0.0.1");

    auto free = LocalServices::start({});
    ASSERT_TRUE(free.ok());
    const int port = free.value()->port(Service::Images);
    // A first set is started on whatever ports it gets and then stopped, which yields a port
    // number that was free a moment ago. The stop has to come before the next start asks for that
    // same port.
    free.value()->stop();
    // Assigning a new map also drops the support service's taken port; adding to the old map would
    // make this start fail as the first one did.
    options.ports = { { Service::Images, port } };
    auto asked = LocalServices::start(options);
    ASSERT_TRUE(asked.ok()) << asked.error().localizedDescription();
    EXPECT_EQ(asked.value()->port(Service::Images), port);
    const std::string text = asked.value()->portsText();
    // The line break belongs to the search text: without it a port of 4000 would also be found in
    // a line that says 40001.
    EXPECT_NE(text.find("images=" + std::to_string(port) + "\n"), std::string::npos) << text;
    for (Service service : qmlocal::kAllServices)
        EXPECT_NE(text.find(std::string(qmlocal::serviceName(service)) + "="), std::string::npos);
}

TEST(LocalServicesCatalogueTest, AWrongCatalogueIsRefusedWithTheReason)
{
    const auto folder = qmtest::dataDirectory() / "catalogue";
    std::filesystem::create_directories(folder);
    // Written once with a bare root element and left alone, so the cases differ in catalogue.json
    // and nothing else.
    std::ofstream(folder / "support.xml") << "<support/>";
    struct Case {
        std::string catalogue;
        std::string reason;
    };
    // A row holds little more than what its refusal needs, so sections that are absent must not be
    // refused first. Where two faults could be confused, one part is kept good: the row with the
    // time "6:00" has a video that exists, so the missing leading zero is what is refused, and the
    // row with the unknown video has a well-formed time.
    const std::vector<Case> cases {
        { "[1, 2]", "is not a JSON object" },
        { R"({"collections": [{"id": "c", "items": [{"type": "Show", "ref": "shows/missing"}]}]})", "the reference \"shows/missing\" names nothing" },
        { R"({"shows": [{"id": "s", "seasons": [{"num": 1, "episodes": [{"name": "no id"}]}]}]})", "a video without a partner_api_id" },
        { R"({"movies": [{"id": "m", "partner_api_id": "V1"}, {"id": "n", "partner_api_id": "V1"}]})", "the video id V1 is used twice" },
        { R"({"live": {"lineup": [{"time": "06:00", "video": "V404"}]}})", "the unknown video \"V404\"" },
        { R"({"movies": [{"id": "m", "partner_api_id": "V1"}], "live": {"lineup": [{"time": "6:00", "video": "V1"}]}})", "the time \"6:00\"" },
        { R"({"menu": {"menu_items": [{"items_from": "episodes"}]}})", "only shows and movies" },
        { R"({"ad_creatives": [{"id": "spot", "duration": 10, "color": "red"}]})", "the ad creative spot has no colour" },
        { R"({"ad_creatives": [{"id": "spot", "duration": 0, "color": "#ff0000"}]})", "the ad creative spot must last" },
    };
    for (const auto& test : cases) {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before start reads it. Truncating replaces the previous row's catalogue.
        std::ofstream(folder / "catalogue.json", std::ios::trunc) << test.catalogue;
        qmlocal::LocalServicesOptions options;
        options.catalogueDirectory = folder;
        auto started = LocalServices::start(options);
        ASSERT_FALSE(started.ok()) << test.catalogue;
        // Just a part of the message is compared, because the full text may also hold words such
        // as the file's path.
        EXPECT_NE(started.error().localizedDescription().find(test.reason), std::string::npos) << started.error().localizedDescription();
    }
}

TEST_F(LocalServicesTest, RunSettingsPointTheApplicationAtTheChosenPorts)
{
    ASSERT_TRUE(services);
    const auto folder = qmtest::dataDirectory() / "run";
    auto written = qmlocal::writeRunSettings(*services, folder);
    ASSERT_TRUE(written.ok()) << written.error().localizedDescription();

    auto environmentFile = fnd::PropertyList::readFile(folder / "environment.plist");
    ASSERT_TRUE(environmentFile.ok());
    CRVNEnvironment environment(environmentFile.value());
    const std::string content = services->origin(Service::Content);
    // The comparison is exact, down to the final slash: this address has one, while the video
    // platform addresses checked further down are the bare origin.
    EXPECT_EQ(environment.cmsInfo().herokuApiURL(), content + "/");
    EXPECT_EQ(environment.cmsInfo().baseAPIURL(), content + "/api/v2/");
    EXPECT_EQ(environment.telemetry().endpoint(), services->origin(Service::Telemetry) + "/events");
    EXPECT_EQ(environment.environment(), "development");

    auto deploymentFile = fnd::PropertyList::readFile(folder / "deployment.plist");
    ASSERT_TRUE(deploymentFile.ok());
    // As the lookup given here finds nothing, the values compared below are those of the file just
    // written.
    CRVNDeploymentSettings deployment(deploymentFile.value(), [](std::string_view) { return std::optional<std::string>(); });
    const std::string videoPlatform = services->origin(Service::VideoPlatform);
    // The list holds the addresses of the settings' own strings, so these accessors have to return
    // references into "deployment". Six different settings lead to the one video platform service.
    for (const std::string* origin : { &deployment.videoPlatformAPIURL(), &deployment.videoPlatformContentsURL(), &deployment.videoPlatformEntitlementURL(),
             &deployment.videoPlatformUtilitiesURL(), &deployment.partnerAPIURL(), &deployment.uplynkContentURL() })
        EXPECT_EQ(*origin, videoPlatform);
    EXPECT_EQ(deployment.supportServiceURL(), services->origin(Service::Support));
    // The ad server's setting is a host and port.
    EXPECT_EQ(deployment.adServerHost(), "127.0.0.1:" + std::to_string(services->port(Service::Ads)));
    // The overlay: the targeting service's base in its two parts, the access key, the page.
    const std::string overlay = services->origin(Service::Overlay);
    EXPECT_EQ(deployment.targetingServiceUrlBase(), overlay + "/targeting/");
    // The key is taken from the running set and not written as a constant, so the file has to be
    // written after the services have started.
    EXPECT_EQ(deployment.wwAccessKey(), services->overlayAccessKey());
    EXPECT_EQ(deployment.overlayPageURL(), overlay + "/overlay/index.html");
    // The channel's web site serves the settings' pages.
    const std::string web = services->origin(Service::Web);
    EXPECT_EQ(deployment.channelWebSiteURL(), web);
    EXPECT_EQ(deployment.privacyPolicyURL(), web + "/legal/privacy-policy.html");
    EXPECT_EQ(deployment.termsOfUseURL(), web + "/legal/terms-of-use.html");
    EXPECT_EQ(deployment.adChoicesURL(), web + "/legal/ad-choices.html");
    EXPECT_EQ(deployment.audienceMeasurementOptOutURL(), web + "/measurement/opt-out.html");
    // The rest of the bundled settings stays.
    EXPECT_EQ(deployment.partnerKey(), "devpartnerkey00000000000");
}

TEST_F(LocalServicesTest, TheOverlayHostAnswersTargetingWithItsKeyAndServesItsPage)
{
    ASSERT_TRUE(services);
    const std::string key = services->overlayAccessKey();
    ASSERT_FALSE(key.empty());
    auto granted = client(Service::Overlay).Get("/targeting/6D92078A-8246-4BA4-AE5B-76104861E7DC?key=" + key);
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->status, 200);
    auto reply = nlohmann::json::parse(granted->body, nullptr, false);
    // The body repeats the HTTP status, for the grant here and for the refusal below.
    EXPECT_EQ(reply["status"], 200);
    EXPECT_EQ(reply["group"], "3");
    EXPECT_EQ(reply["reducedAds"], true);
    ASSERT_TRUE(reply["currentTimestamp"].is_number_integer());
    // The times are in milliseconds: 24 x 3600 x 1000 = 86400000, so a grant lasts one day. The
    // difference is checked because the current time itself changes from run to run.
    EXPECT_EQ(reply["expireTimestamp"].get<int64_t>() - reply["currentTimestamp"].get<int64_t>(), 24 * 3600 * 1000);
    // A wrong key and no key at all get the same answer, so the reply does not tell the two apart.
    for (const std::string query : { "?key=wrong", "" }) {
        auto refused = client(Service::Overlay).Get("/targeting/6D92078A-8246-4BA4-AE5B-76104861E7DC" + query);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 401);
        EXPECT_EQ(nlohmann::json::parse(refused->body, nullptr, false), (nlohmann::json { { "status", 401 }, { "error", "unknown key" } }));
    }
    auto page = client(Service::Overlay).Get("/overlay/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("playerBuiltInControl"), std::string::npos);
}

// The channel's web site: its own pages, the page the external promotion leads to, and each
// provider's own page, which the provider list links to; any other path is not found.
TEST_F(LocalServicesTest, TheWebSiteServesThePromotionsAndTheProvidersPages)
{
    ASSERT_TRUE(services);
    const std::string web = services->origin(Service::Web);
    QMFeed featured(getJSON(Service::Content, "/api/feeds/home-featured"));
    ASSERT_EQ(featured.contentArray().size(), 7u);
    // Index 3 is the premiere week promotion, as the feed's order is checked in the first test.
    // The cast gives null if another kind of content stands there, and the assertion below then
    // stops the test.
    auto promo = std::dynamic_pointer_cast<QMPromo>(featured.contentArray()[3]);
    ASSERT_TRUE(promo);
    EXPECT_EQ(promo->link_type(), "external");
    ASSERT_TRUE(promo->external_url());
    const std::string promoURL = promo->external_url()->absoluteString();
    ASSERT_EQ(promoURL.rfind(web, 0), 0u) << promoURL;

    const nlohmann::json list = getXML(Service::VideoPlatform, "/watch/apis/partners/v1/distributors/crvn/ipad3?ak=devpartnerkey00000000000");
    ASSERT_EQ(list["distributor"].size(), 4u);
    const std::string providerURL = list["distributor"][0]["link"]["__text"];
    ASSERT_EQ(providerURL.rfind(web, 0), 0u) << providerURL;

    // The first two paths are taken from what the content and video platform services answered, so
    // a link that no longer matches its page shows up here. The text is compared for status 200
    // alone, which is why the 404 rows leave it empty. A row carries one text, so the opt-out page
    // is listed twice.
    const struct {
        std::string path;
        int status;
        std::string text;
    } cases[] = {
        { promoURL.substr(web.size()), 200, "<h1>Lantern Bay: Premiere Week</h1>" },
        { providerURL.substr(web.size()), 200, "<h1>Harbourline Cable</h1>" },
        { "/providers/unknown", 404, "" },
        // The help page the provider list's "MY PROVIDER ISN'T LISTED" opens.
        { fnd::URL::parse(CRVNConfiguration::sharedConfiguration().corvaneFAQURL())->path(), 200, "<h1>Verifying your TV provider</h1>" },
        // The site's own pages: the front page, the settings' legal pages, the measurement opt-out
        // page with its command and close links; nothing outside their folder.
        { "/", 200, "<h1>Quillmere</h1>" },
        { "/legal/privacy-policy.html", 200, "<h1>Privacy Policy</h1>" },
        { "/legal/terms-of-use.html", 200, "<h1>Terms of Use</h1>" },
        { "/legal/ad-choices.html", 200, "<h1>Ad Choices</h1>" },
        { "/measurement/opt-out.html", 200, "href=\"nielsen://close\"" },
        { "/measurement/opt-out.html", 200, "href=\"nielsenappsdk://" },
        { "/index", 404, "" },
        { "/legal/missing.html", 404, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto reply = client(Service::Web).Get(c.path);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html; charset=utf-8");
            EXPECT_NE(reply->body.find(c.text), std::string::npos) << reply->body;
        }
    }
}

// The microblogging service: every tweet item of the sample catalogue's shows names one of its
// posts, which the microblogging kit reads with its author and a link to the post's page; the run
// settings point the kit at it.
TEST_F(LocalServicesTest, TheMicroblogServesTheCataloguesTweetsAndTheirPages)
{
    ASSERT_TRUE(services);
    // The microblogging kit delivers its answers through the run loop. This one is run by hand, so
    // the test decides when the callbacks below are called.
    fnd::testing::ManualRunLoop loop;
    const std::string microblog = services->origin(Service::Microblog);
    const auto folder = qmtest::dataDirectory() / "run-microblog";
    ASSERT_TRUE(qmlocal::writeRunSettings(*services, folder).ok());
    auto deploymentFile = fnd::PropertyList::readFile(folder / "deployment.plist");
    ASSERT_TRUE(deploymentFile.ok());
    CRVNDeploymentSettings deployment(deploymentFile.value(), [](std::string_view) { return std::optional<std::string>(); });
    ASSERT_EQ(deployment.microbloggingAPIURL(), microblog);
    // The kit is shared by the whole process, so it has to be pointed at this test's service
    // before the first post is loaded. The address comes from the written settings, as it would in
    // a real run.
    sdk::MicrobloggingKit::shared().start(deployment.microbloggingAPIURL());

    std::vector<std::string> handles;
    QMShow show(getJSON(Service::Content, "/api/shows/lantern-bay"));
    for (const auto& item : show.socialItems()) {
        // A show's social items are of mixed kinds; the cast gives null for those that are not
        // tweets, and they are passed over.
        auto tweet = std::dynamic_pointer_cast<QMTweet>(item);
        if (!tweet)
            continue;
        SCOPED_TRACE(tweet->url_id());
        std::optional<sdk::MicroblogPost> post;
        // The callback writes into "post" by reference, so the loop has to be run to idle while
        // that variable is still alive. The error is not kept: a failed load leaves "post" empty
        // and the assertion below stops the test.
        sdk::MicrobloggingKit::shared().loadPostWithID(tweet->url_id(), [&post](std::optional<sdk::MicroblogPost> found, std::optional<fnd::Error>) {
            post = std::move(found);
        });
        ASSERT_TRUE(loop.runUntilIdle());
        ASSERT_TRUE(post);
        EXPECT_FALSE(post->text.empty());
        EXPECT_FALSE(post->author.name.empty());
        handles.push_back(post->author.formattedScreenName);
        // The screen name is formatted with a leading at sign, which substr(1) removes:
        // "@lanternbay" has the picture lanternbay.png.
        EXPECT_EQ(post->author.profileImageLargeURL, services->origin(Service::Images) + "/microblog/" + post->author.formattedScreenName.substr(1) + ".png");
        auto photo = client(Service::Images).Get(post->author.profileImageLargeURL.substr(services->origin(Service::Images).size()));
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->status, 200);
        // The permanent link leads to the post's page on the service.
        ASSERT_TRUE(post->permalink);
        const std::string link = post->permalink->absoluteString();
        ASSERT_EQ(link.rfind(microblog, 0), 0u) << link;
        auto page = client(Service::Microblog).Get(link.substr(microblog.size()));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(page->body.find("(" + post->author.formattedScreenName + ")"), std::string::npos) << page->body;
        // The same post under another author's name is no page.
        auto elsewhere = client(Service::Microblog).Get("/someoneelse/status/" + tweet->url_id());
        ASSERT_TRUE(elsewhere);
        EXPECT_EQ(elsewhere->status, 404);
    }
    // Collected in the loop and compared here, because a show without tweets would otherwise pass
    // without one check being made. The order is that of the catalogue.
    EXPECT_EQ(handles, (std::vector<std::string> { "@lanternbay", "@gullpointinn" }));
    // An unknown post is a 404 whose body is still JSON with an "errors" entry.
    const nlohmann::json missing = getJSON(Service::Microblog, "/posts/1", 404);
    EXPECT_TRUE(missing.contains("errors"));
}

// The photo-sharing service: every Instagram item of the sample catalogue's shows names one of its
// posts, which the application's post service reads (caption, author, a photo of the post's shape
// on the images service, the post's page on the service); the run settings point the post service
// at it. A post without a caption answers without a title, which the post service refuses.
TEST_F(LocalServicesTest, TheInstagramHostAnswersTheCataloguesPostsAndServesTheirPages)
{
    ASSERT_TRUE(services);
    fnd::testing::ManualRunLoop loop;
    const std::string instagram = services->origin(Service::Instagram);
    EXPECT_NE(services->portsText().find("instagram=" + std::to_string(services->port(Service::Instagram)) + "\n"), std::string::npos);
    const auto folder = qmtest::dataDirectory() / "run-instagram";
    ASSERT_TRUE(qmlocal::writeRunSettings(*services, folder).ok());
    auto deploymentFile = fnd::PropertyList::readFile(folder / "deployment.plist");
    ASSERT_TRUE(deploymentFile.ok());
    CRVNDeploymentSettings deployment(deploymentFile.value(), [](std::string_view) { return std::optional<std::string>(); });
    // The two addresses are written differently: the first ends with a slash and the second does
    // not, so "/p/" is appended to the second further down without doubling it.
    ASSERT_EQ(deployment.instagramAPIURL(), instagram + "/");
    ASSERT_EQ(deployment.instagramWebURL(), instagram);
    // The configuration's two Instagram addresses, as it makes them from the deployment.
    auto& configuration = CRVNConfiguration::sharedConfiguration();
    // The configuration is shared by the whole process. Both values are kept here and put back in
    // the last lines, so that later tests do not look for posts at this test's service.
    const std::string savedBase = configuration.instagramServicePostBaseURL();
    const std::string savedPrefix = configuration.instagramServicePostPrefixURL();
    configuration.setInstagramServicePostBaseURL(deployment.instagramAPIURL());
    configuration.setInstagramServicePostPrefixURL(deployment.instagramWebURL() + "/p/");
    // Called after both setters, because the service takes the new addresses up when its request
    // managers are set up; it is called again after the old values are put back.
    CRVNInstagramService::sharedService().setupRequestManagers();

    // Holds what one lookup ended with: the post on success, the error on failure. Both empty
    // means that neither callback has come.
    struct Outcome {
        std::optional<nlohmann::json> post;
        std::optional<fnd::Error> error;
    };
    // Turns the asynchronous lookup into a plain call: it sends the request, runs the loop until
    // one of the callbacks has filled the outcome, and returns it. The callbacks hold a reference
    // to the local outcome, so the loop is run before the function returns.
    auto lookUp = [&loop](const std::string& id) {
        Outcome outcome;
        CRVNInstagramService::sharedService().requestPostWithForInstagramId(id, [&outcome](const nlohmann::json& post) { outcome.post = post; },
            [&outcome](const fnd::Error& error) { outcome.error = error; });
        // Gives up after five seconds and records a failure instead of hanging. An ASSERT can't be
        // used here, as the lambda returns a value; the caller then meets an outcome with neither
        // part set.
        EXPECT_TRUE(loop.runUntil([&outcome] { return outcome.post || outcome.error; }, std::chrono::seconds(5)));
        return outcome;
    };

    std::vector<std::pair<int, int>> photoSizes;
    QMShow show(getJSON(Service::Content, "/api/shows/lantern-bay"));
    for (const auto& item : show.socialItems()) {
        auto post = std::dynamic_pointer_cast<QMInstagram>(item);
        if (!post)
            continue;
        SCOPED_TRACE(post->url_id());
        const Outcome outcome = lookUp(post->url_id());
        ASSERT_TRUE(outcome.post) << (outcome.error ? outcome.error->localizedDescription() : "");
        EXPECT_EQ(outcome.post->value(CRVNInstagramService::kInstagramAuthorKey, ""), "lanternbay");
        const std::string caption = outcome.post->value(CRVNInstagramService::kInstagramTitleKey, "");
        EXPECT_FALSE(caption.empty());
        // The photo: a PNG of the shape its name gives, from the images service.
        const std::string thumbnail = outcome.post->value(CRVNInstagramService::kInstagramThumbnailKey, "");
        const std::string images = services->origin(Service::Images);
        ASSERT_EQ(thumbnail.rfind(images + "/instagram/", 0), 0u) << thumbnail;
        auto photo = client(Service::Images).Get(thumbnail.substr(images.size()));
        ASSERT_TRUE(photo);
        ASSERT_EQ(photo->status, 200);
        auto image = gfx::Image::imageWithData(photo->body);
        ASSERT_TRUE(image.ok());
        photoSizes.emplace_back(image.value()->pixelWidth(), image.value()->pixelHeight());
        // The post's page, with and without a final "/".
        const std::string link = outcome.post->value(CRVNInstagramService::kInstagramURLKey, "");
        // The link has no final slash, but the service must answer the page's path with one as
        // well, so both forms are fetched below.
        ASSERT_EQ(link, instagram + "/p/" + post->url_id());
        for (const std::string& path : { "/p/" + post->url_id(), "/p/" + post->url_id() + "/" }) {
            auto page = client(Service::Instagram).Get(path);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->status, 200);
            EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
            EXPECT_NE(page->body.find(caption), std::string::npos) << page->body;
        }
    }
    // Shows that the loop met exactly two posts and that the pictures keep the posts' shapes, one
    // portrait and one square.
    EXPECT_EQ(photoSizes, (std::vector<std::pair<int, int>> { { 1080, 1350 }, { 1080, 1080 } }));

    // The post without a caption has no title, and the post service refuses it; an unknown post,
    // or a page of another host, is no match.
    const nlohmann::json untitled = getJSON(Service::Instagram, "/oembed?url=" + httplib::detail::encode_query_param(instagram + "/p/LB3untitled"));
    // The service itself answers this post with 200 and simply leaves the title out. The refusal
    // further down is therefore made by the application's post service, with an error of its own
    // domain, and not by the host.
    EXPECT_FALSE(untitled.contains("title"));
    EXPECT_EQ(untitled.value("author_name", ""), "lanternbay");
    const Outcome refused = lookUp("LB3untitled");
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->domain, CRVNInstagramService::kInstagramPostErrorDomain);
    const Outcome unknown = lookUp("LB3nothing");
    ASSERT_TRUE(unknown.error);
    // The post's address travels as the value of a query parameter, so its colon and slashes have
    // to be encoded. The four paths are an unknown post, a post page on another host, a lookup
    // without an address, and the page of an unknown post.
    for (const std::string& path : { "/oembed?url=" + httplib::detail::encode_query_param(instagram + "/p/LB3nothing"),
             "/oembed?url=" + httplib::detail::encode_query_param("https://elsewhere.invalid/p/LB3lampRoom"), std::string("/oembed"), std::string("/p/LB3nothing") }) {
        auto reply = client(Service::Instagram).Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 404) << path;
    }

    // The setup call has to follow the two setters here as well, or the service would go on using
    // this test's addresses.
    configuration.setInstagramServicePostBaseURL(savedBase);
    configuration.setInstagramServicePostPrefixURL(savedPrefix);
    CRVNInstagramService::sharedService().setupRequestManagers();
}

// The curated news service: "Lantern Bay"'s news source names it with the key drawn at start, and
// answers its pages only to requests carrying that key; the items' embed addresses are its pages.
TEST_F(LocalServicesTest, TheNewsServiceAnswersTheCataloguesNewsSourcePageByPageWithItsKey)
{
    ASSERT_TRUE(services);
    const std::string news = services->origin(Service::News);
    QMShow show(getJSON(Service::Content, "/api/shows/lantern-bay"));
    // The social items are of mixed kinds, so the list is searched for the news source; with
    // several, the last one would be kept.
    std::shared_ptr<QMGleamwort> source;
    for (const auto& item : show.socialItems()) {
        if (auto found = std::dynamic_pointer_cast<QMGleamwort>(item))
            source = found;
    }
    ASSERT_TRUE(source);
    source->prepareRequestForSeason(3, 2); // accepted and ignored
    auto request = source->gleamwortRequest();
    ASSERT_TRUE(request);
    ASSERT_EQ(request->url.rfind(news + "/news/", 0), 0u) << request->url;
    // The application takes the key from the source's own data in the content reply, so the
    // content and news services have to hold the same one. It is compared with the running set's
    // key, not with a constant.
    ASSERT_EQ(request->headers.value("X-News-Key"), services->newsKey());
    EXPECT_EQ(source->settings()->value("summary_count", 0), 2);
    const std::string path = request->url.substr(news.size());

    auto get = [&](const std::string& target, const httplib::Headers& headers) { return client(Service::News).Get(target, headers); };
    const httplib::Headers key { { "X-News-Key", services->newsKey() } };
    // No key and a wrong key are both refused on the very path that the application would ask for,
    // so the 401 can't come from a mistaken path.
    for (const auto& headers : { httplib::Headers {}, httplib::Headers { { "X-News-Key", "qmnews-guess" } } }) {
        auto refused = get(path, headers);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 401);
    }

    // The index is kept as text because it goes into the query as it is; it is turned into a
    // number to be compared with the reply.
    struct Page {
        std::string pageIndex;
        std::vector<std::string> titles;
        bool hasNextPage;
    };
    // Five items at three to a page: the first page is full and has a successor, the second holds
    // the remaining two. A page past the end is not an error but an empty list with status 200.
    const std::vector<Page> pages {
        { "1", { "How the fog signal scenes were filmed", "Lantern Bay casts its second keeper", "The ledger's torn pages, page by page" }, true },
        { "2", { "The real harbour town behind Lantern Bay", "Scoring the fog with a real foghorn" }, false },
        { "3", {}, false },
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.pageIndex);
        auto reply = get("/news/lantern-bay-harbour-news?pageIndex=" + page.pageIndex + "&season=3&episode=2", key);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        const auto body = nlohmann::json::parse(reply->body);
        EXPECT_EQ(body["pageIndex"], std::stoi(page.pageIndex));
        // The next index is told on the last page too, where there is nothing to fetch: page 3
        // still says 4. A reader has to go by "hasNextPage".
        EXPECT_EQ(body["nextPage"], std::stoi(page.pageIndex) + 1);
        EXPECT_EQ(body["hasNextPage"], page.hasNextPage);
        std::vector<std::string> titles;
        for (const auto& item : QMParser::parseGleamwortItemsFromArray(body["items"])) {
            titles.push_back(item->title());
            // The embed address is the item's page; the thumbnail a placeholder image.
            ASSERT_TRUE(item->embedUrl());
            const std::string embed = item->embedUrl()->absoluteString();
            ASSERT_EQ(embed.rfind(news, 0), 0u) << embed;
            // Fetched without the key on purpose: the listing needs it, but an article's page is
            // opened by its address alone.
            auto article = get(embed.substr(news.size()), {});
            ASSERT_TRUE(article);
            EXPECT_EQ(article->status, 200);
            // Ten characters are enough to know the article and stop before the apostrophe in "The
            // ledger's", which an HTML page may write in escaped form.
            EXPECT_NE(article->body.find(item->title().substr(0, 10)), std::string::npos);
            ASSERT_TRUE(item->thumbnailImageUrl());
            auto thumbnail = client(Service::Images).Get(item->thumbnailImageUrl()->absoluteString().substr(services->origin(Service::Images).size()));
            ASSERT_TRUE(thumbnail);
            EXPECT_EQ(thumbnail->status, 200);
        }
        EXPECT_EQ(titles, page.titles);
    }
    // The content types the cards show: one named, one left empty.
    const auto first = nlohmann::json::parse(get("/news/lantern-bay-harbour-news?pageIndex=1", key)->body);
    EXPECT_EQ(first["items"][0]["contentType"], "behind-the-scenes");
    // An item without a content type has the field with an empty string, not a missing field.
    EXPECT_EQ(first["items"][1]["contentType"], "");

    // Sent with the right key, so none of these may end as a 401. An index of 0 or one that is not
    // a number is a bad request, since pages count from 1; an unknown source or story is not
    // found.
    for (const auto& [target, status] : std::vector<std::pair<std::string, int>> {
             { "/news/lantern-bay-harbour-news?pageIndex=0", 400 }, { "/news/lantern-bay-harbour-news?pageIndex=two", 400 },
             { "/news/no-such-source?pageIndex=1", 404 }, { "/news/lantern-bay-harbour-news/no-such-story.html", 404 } }) {
        SCOPED_TRACE(target);
        auto reply = get(target, key);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, status);
    }
    // Without a page index, the first page.
    EXPECT_EQ(nlohmann::json::parse(get("/news/lantern-bay-harbour-news", key)->body)["pageIndex"], 1);
}

// What the show page's promotion and news cards and a movie's collection list find in the catalogue:
// a promotion with a logo leading to the web site, one with a telephone address, and a movie without
// its own phone poster whose collection holds four movies.
TEST_F(LocalServicesTest, TheCatalogueHasPromotionsWithWebAndTelephoneLinksAndAMovieCollectionOfFour)
{
    ASSERT_TRUE(services);
    const std::string web = services->origin(Service::Web);
    QMShow show(getJSON(Service::Content, "/api/shows/lantern-bay"));
    std::vector<std::shared_ptr<QMPromo>> promos;
    for (const auto& item : show.socialItems()) {
        if (auto promo = std::dynamic_pointer_cast<QMPromo>(item))
            promos.push_back(promo);
    }
    // Asserted because the second and third promotions are read by position below; the order is
    // the one in which the show lists its social items.
    ASSERT_EQ(promos.size(), 3u);
    const auto& keepers = promos[1];
    EXPECT_EQ(keepers->title(), "Meet the Keepers");
    ASSERT_TRUE(keepers->external_url());
    const std::string link = keepers->external_url()->absoluteString();
    ASSERT_EQ(link.rfind(web, 0), 0u) << link;
    auto page = client(Service::Web).Get(link.substr(web.size()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    ASSERT_TRUE(keepers->logo_url());
    // The logo's address is cut by the length of the images origin, so it has to be served by that
    // service for the request to find a picture.
    auto logo = client(Service::Images).Get(keepers->logo_url()->absoluteString().substr(services->origin(Service::Images).size()));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->status, 200);
    // A telephone address reaches the card as it is written.
    ASSERT_TRUE(promos[2]->external_url());
    EXPECT_EQ(promos[2]->external_url()->absoluteString(), "tel:+1-555-0100");

    QMMovie movie(getJSON(Service::Content, "/api/movies/QZVT5003"));
    EXPECT_EQ(movie.name(), "The Night Ferry");
    // The tablet poster is present, so a card for a phone has to cope with a movie that has one
    // poster and not the other.
    EXPECT_FALSE(movie.poster_phone());
    EXPECT_TRUE(movie.poster_tablet());
    ASSERT_TRUE(movie.moviesCollection());
    // The movie's reply names its collection by an endpoint; the movies in it come from this
    // second request, which follows the endpoint as the application received it.
    QMCollection collection(getJSON(Service::Content, movie.moviesCollection()->api_endpoint()));
    // The movie itself is part of its own collection and stands first, so it counts as one of the
    // four.
    EXPECT_EQ(names(collection.items()), (std::vector<std::string> { "The Night Ferry", "Harbour of Small Hours", "Crane Lights", "The Kite Maker" }));
    EXPECT_TRUE(collection.poster_phone());
}

} // namespace
