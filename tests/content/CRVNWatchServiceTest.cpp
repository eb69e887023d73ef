#include "content/CRVNWatchService.h"
#include "platform/net/CookieStore.h"

#include <gtest/gtest.h>

namespace {

net::Cookie identityCookie(std::string value)
{
    net::Cookie cookie;
    cookie.name = "ZOLT";
    cookie.value = std::move(value);
    cookie.domain = "utils.example.com";
    return cookie;
}

} // namespace

TEST(CRVNWatchServiceTest, UserIdIsTheIdentityCookiesValueUpToItsFirstEqualsSign)
{
    auto& service = CRVNWatchService::sharedService();
    EXPECT_EQ(service.ZOLTForGeoLocationCookie(), std::nullopt);
    struct Case { std::string value; std::string userId; };
    const Case cases[] = { { "u-12345", "u-12345" }, { "a=b", "a" }, { "", "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        service.setGeoLocationCookie(identityCookie(c.value));
        EXPECT_EQ(service.ZOLTForGeoLocationCookie(), c.userId);
    }
}

TEST(CRVNWatchServiceTest, SavedIdentityCookieIsFoundAgainInTheSharedStore)
{
    auto& service = CRVNWatchService::sharedService(); // an empty store: nothing to load
    EXPECT_FALSE(service.geoLocationCookie());
    service.setGeoLocationCookie(identityCookie("u-77"));
    service.saveGeoLocationCookie();

    service.setGeoLocationCookie(std::nullopt);
    service.loadGeoLocationCookie();
    ASSERT_TRUE(service.geoLocationCookie());
    EXPECT_EQ(service.geoLocationCookie()->value, "u-77");
    EXPECT_EQ(service.ZOLTForGeoLocationCookie(), "u-77");
}

TEST(CRVNWatchServiceTest, GeolocationUserValuesComeFromTheLastReplysUserObject)
{
    auto& service = CRVNWatchService::sharedService();
    EXPECT_FALSE(service.geolocationUserValue("ip"));
    service.setGeolocationInfo(nlohmann::json { { "user", { { "ip", "203.0.113.7" }, { "zipcode", 10001 }, { "isp", nullptr } } } });
    EXPECT_EQ(service.geolocationUserValue("ip"), "203.0.113.7");
    EXPECT_EQ(service.geolocationUserValue("zipcode"), 10001); // as the reply holds it
    EXPECT_FALSE(service.geolocationUserValue("isp"));
    service.setGeolocationInfo(nlohmann::json { { "user", "not an object" } });
    EXPECT_FALSE(service.geolocationUserValue("ip"));
}
