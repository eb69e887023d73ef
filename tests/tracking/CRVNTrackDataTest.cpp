/*
 * Checks the plain records that carry video, ad, error, location, provider and screen details. The
 * tests construct a record and read its fields back, looking at what absent arguments turn into
 * and at which constructor sets which default. They also check ownership: copies, and the video or
 * location records held inside ad and error records, must stay unaffected by later changes to
 * their source. The screen test fixes the numeric value behind each listed screen code.
 */
#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNMVPDTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Returns a new record on each call, so a test may change it freely. The constructor takes a long
// run of strings by position; all of them differ here, so two arguments stored in each other's
// fields would be noticed.
std::shared_ptr<CRVNVideoTrackData> episodeRecord()
{
    return std::make_shared<CRVNVideoTrackData>("Pilot", "Night Shift", "show-7", "https://cdn.example.com/v.m3u8", "v-100",
        "lf", "prime", 1320.0, "2025-10-01", "2025-10-02", "2026-10-01", "NSHIFT", "NSHIFT_101", "c6-show", "Drama",
        /*interval=*/95.0, /*videoTrackContext=*/0, "cross-1", /*seasonNumber=*/"3", /*episodeNumber=*/"12", "NS", "DR", "en",
        "CV101", "1",
        /*videoTrackStartType=*/1);
}

} // namespace

TEST(CRVNVideoTrackDataTest, AbsentStringsBecomeEmptyAndAnAbsentAccessLevelIsFree)
{
    std::nullopt_t none = std::nullopt;
    // This constructor has no interval parameter, hence the interval of 0 checked below. Context 1
    // makes the record live, whereas episodeRecord() passes 0 and is not.
    CRVNVideoTrackData record(none, none, none, none, none, none, none, 0.0, none, none, none, none, none, none, none,
        /*videoTrackContext=*/1, none, none, none, none, none, none, none, none, /*videoTrackStartType=*/0);
    // Taking addresses works only while these getters return references; one changed to return by
    // value would no longer compile here.
    for (const auto* text : { &record.title(), &record.showTitle(), &record.showId(), &record.assetURL(), &record.contentID(),
             &record.type(), &record.dayPart(), &record.airDate(), &record.availdate(), &record.expirationDate(),
             &record.cshow(), &record.cvideo(), &record.comscoreCShow(), &record.comscoreCGenre(), &record.crossId(),
             &record.seasonNumber(), &record.episodeNumber(), &record.showPrefix(), &record.showTrackCodeGenre(),
             &record.showLanguage(), &record.videoTrackCodeCVideo(), &record.startType() })
        EXPECT_EQ(*text, "");
    // Access level is the exception among the strings: when absent it becomes "0" rather than
    // empty.
    EXPECT_EQ(record.accessLevel(), "0");
    EXPECT_TRUE(record.isLive());
    EXPECT_EQ(record.interval(), 0);
    EXPECT_EQ(record.mediaDisplayOutlet(), std::nullopt); // the first initialiser leaves it unset
    EXPECT_FALSE(record.userIsAuthenticated());
    EXPECT_FALSE(record.isMovie());
    EXPECT_EQ(record.adsViewed(), 0);
}

TEST(CRVNVideoTrackDataTest, PlaybackInitialiserStoresEveryValueInItsField)
{
    auto record = episodeRecord();
    EXPECT_EQ(record->title(), "Pilot");
    EXPECT_EQ(record->showTitle(), "Night Shift");
    EXPECT_EQ(record->showId(), "show-7");
    EXPECT_EQ(record->assetURL(), "https://cdn.example.com/v.m3u8");
    EXPECT_EQ(record->contentID(), "v-100");
    EXPECT_EQ(record->type(), "lf");
    EXPECT_EQ(record->dayPart(), "prime");
    EXPECT_EQ(record->duration(), 1320.0);
    EXPECT_EQ(record->airDate(), "2025-10-01");
    EXPECT_EQ(record->availdate(), "2025-10-02");
    EXPECT_EQ(record->expirationDate(), "2026-10-01");
    EXPECT_EQ(record->cshow(), "NSHIFT");
    EXPECT_EQ(record->cvideo(), "NSHIFT_101");
    EXPECT_EQ(record->comscoreCShow(), "c6-show");
    EXPECT_EQ(record->comscoreCGenre(), "Drama");
    EXPECT_EQ(record->interval(), 95.0);
    EXPECT_FALSE(record->isLive());
    EXPECT_EQ(record->crossId(), "cross-1");
    EXPECT_EQ(record->seasonNumber(), "3");
    EXPECT_EQ(record->episodeNumber(), "12");
    EXPECT_EQ(record->showPrefix(), "NS");
    EXPECT_EQ(record->showTrackCodeGenre(), "DR");
    EXPECT_EQ(record->showLanguage(), "en");
    EXPECT_EQ(record->videoTrackCodeCVideo(), "CV101");
    EXPECT_EQ(record->accessLevel(), "1");
    EXPECT_EQ(record->videoTrackStartType(), 1);
    // This constructor sets the outlet to an empty string, while the one without an interval
    // leaves it unset. Code that tests for a value will see the two records differently.
    EXPECT_EQ(record->mediaDisplayOutlet(), "");
}

TEST(CRVNVideoTrackDataTest, ACopyIsEqualAndIndependent)
{
    auto record = episodeRecord();
    // These four values are not constructor arguments, so a copy made only by passing the
    // constructor's arguments again would lose them.
    record->setIsMovie(true);
    record->setAdsViewed(3);
    record->setUserIsAuthenticated(true);
    record->setSecondsInPlayback(41);
    auto copy = record->copy();
    EXPECT_EQ(copy->showId(), "show-7");
    EXPECT_TRUE(copy->isMovie());
    EXPECT_EQ(copy->adsViewed(), 3);
    EXPECT_TRUE(copy->userIsAuthenticated());
    EXPECT_EQ(copy->secondsInPlayback(), 41);

    // Now the other direction: changes to the copy must not show in the source, including the
    // outlet, which stays an empty string there.
    copy->setShowId("other");
    copy->setAdsViewed(4);
    copy->setMediaDisplayOutlet("chromecast");
    EXPECT_EQ(record->showId(), "show-7");
    EXPECT_EQ(record->adsViewed(), 3);
    EXPECT_EQ(record->mediaDisplayOutlet(), "");
}

TEST(CRVNAdTrackDataTest, AdRecordKeepsACopyOfTheVideoAndAnEmptyAssetIdWhenNoneIsGiven)
{
    auto video = episodeRecord();
    // An instance index of -1 is accepted and kept as it is; the description below prints it
    // unchanged.
    CRVNAdTrackData ad(/*contextType=*/1, /*adBreakIndex=*/2, /*adInstanceIndex=*/-1, std::nullopt, /*currentInterval=*/4.5, video, /*adDuration=*/60);
    EXPECT_EQ(ad.assetId(), "");
    EXPECT_EQ(ad.interval(), 4.5);
    EXPECT_EQ(ad.adDuration(), 60);
    // The text is matched exactly, including the missing space after "adBreakCount:".
    EXPECT_EQ(ad.description(), "{contextType: 1, adBreakCount:2, adInstanceCount: -1}");

    video->setInterval(500);
    // Stops the test if the video record is missing, since the next line dereferences it.
    ASSERT_TRUE(ad.currentVideoTrackData());
    EXPECT_EQ(ad.currentVideoTrackData()->interval(), 95.0); // later changes do not reach the copy

    // The shorter constructor takes no interval and leaves it at 0. A null video is allowed and
    // stays null, so users of the record must check before reading through it.
    CRVNAdTrackData withoutInterval(0, 0, 1, "asset-1", nullptr, 30);
    EXPECT_EQ(withoutInterval.interval(), 0);
    EXPECT_EQ(withoutInterval.assetId(), "asset-1");
    EXPECT_EQ(withoutInterval.currentVideoTrackData(), nullptr);
}

TEST(CRVNAdTrackDataTest, ContextTypeNamesOnlyTheThreeBreaks)
{
    struct Case { int64_t type; std::optional<std::string> name; };
    // Values on both sides of the valid range 0 to 2 give no name at all, rather than an empty
    // string or a fallback such as "preroll".
    const Case cases[] = { { 0, "preroll" }, { 1, "midroll" }, { 2, "postroll" }, { 3, std::nullopt }, { -1, std::nullopt }, { 99, std::nullopt } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(CRVNAdTrackData(c.type, 0, 0, "a", nullptr, 0).contextTypeToString(), c.name);
    }
}

TEST(CRVNErrorTrackDataTest, PlaybackErrorTakesTheErrorsCodeAndCopiesOfItsRecords)
{
    auto video = episodeRecord();
    auto geo = std::make_shared<CRVNGeoTrackData>("US", "NY", "New York", "10001");
    // No code or screen is passed in this form: the code 1207 comes from the error object, and the
    // screen defaults to None.
    CRVNErrorTrackData record("Error code: 300-4", video, geo, fnd::Error("EntitlementErrorDomain", 1207));
    EXPECT_EQ(record.errorCode(), 1207);
    EXPECT_EQ(record.appScreen(), CRVNAppScreen::None);
    EXPECT_EQ(record.error()->domain, "EntitlementErrorDomain");
    // Both sources are changed after construction. The error record must still show the old title
    // and city, so that a report describes the state when the error was recorded.
    video->setTitle("changed");
    geo->setCity("Boston");
    EXPECT_EQ(record.videoTrackData()->title(), "Pilot");
    EXPECT_EQ(record.geoTrackData()->city(), "New York");
}

TEST(CRVNErrorTrackDataTest, ScreenErrorStoresCodeScreenAndCustomMessage)
{
    // This form takes the code directly and holds neither a video record nor an error object, so
    // both must be checked before use.
    CRVNErrorTrackData record("The request timed out.", -1001, CRVNAppScreen::Loading, "start-up load");
    EXPECT_EQ(record.errorDescription(), "The request timed out.");
    EXPECT_EQ(record.errorCode(), -1001);
    EXPECT_EQ(record.appScreen(), CRVNAppScreen::Loading);
    EXPECT_EQ(record.customMessage(), "start-up load");
    EXPECT_EQ(record.videoTrackData(), nullptr);
    EXPECT_FALSE(record.error());

    // With no description and the other arguments left to their defaults, the code is 0 and the
    // description stays unset. It is not turned into an empty string, unlike the strings of a
    // video record.
    CRVNErrorTrackData plain(std::nullopt);
    EXPECT_EQ(plain.errorCode(), 0);
    EXPECT_FALSE(plain.errorDescription());
}

TEST(CRVNGeoTrackDataTest, ACopyKeepsUserIdAndAddress)
{
    CRVNGeoTrackData record("US", "NY", "New York", "10001");
    // User id and address are set after construction and are not among the constructor's four
    // arguments, so copy() has to carry them over separately.
    record.setUserId("u-1");
    record.setIpAddress("203.0.113.7");
    auto copy = record.copy();
    EXPECT_EQ(copy->country(), "US");
    EXPECT_EQ(copy->state(), "NY");
    EXPECT_EQ(copy->city(), "New York");
    EXPECT_EQ(copy->zipcode(), "10001");
    EXPECT_EQ(copy->userId(), "u-1");
    EXPECT_EQ(copy->ipAddress(), "203.0.113.7");
    // The copy has its own user id: giving it "u-2" leaves "u-1" in the source.
    copy->setUserId("u-2");
    EXPECT_EQ(record.userId(), "u-1");
}

TEST(CRVNMVPDTrackDataTest, SignOutAndPickerRecordsDifferInProviderAndSignOutFlag)
{
    CRVNMVPDTrackData signOut(std::nullopt, std::nullopt, /*mvpdContext=*/0, true);
    EXPECT_FALSE(signOut.adobeMVPDID());
    EXPECT_EQ(signOut.didSignOut(), true);

    // The picker passes no sign-out flag at all, rather than false, and names a provider; the
    // sign-out record above does the opposite.
    CRVNMVPDTrackData picker("examplecable", std::nullopt, /*mvpdContext=*/2, std::nullopt);
    EXPECT_EQ(picker.adobeMVPDID(), "examplecable");
    EXPECT_FALSE(picker.didSignOut());
    EXPECT_EQ(picker.mvpdContext(), 2);
    EXPECT_FALSE(picker.currentSelectedAdobeMVPID());
}

TEST(CRVNAppNavigationTrackDataTest, ScreenCodesKeepTheirNumbers)
{
    // The numbers are written out instead of being derived from the enum, so inserting a screen in
    // the middle would shift the later ones and fail here. For example, a new entry after Menu
    // without its own number would turn Settings from 9 into 10.
    const std::pair<CRVNAppScreen, int64_t> codes[] = {
        { CRVNAppScreen::None, 0 },
        { CRVNAppScreen::Home, 1 },
        { CRVNAppScreen::ShowLanding, 2 },
        { CRVNAppScreen::OnDemandPlayer, 3 },
        { CRVNAppScreen::LivePlayer, 4 },
        { CRVNAppScreen::Authentication, 5 },
        { CRVNAppScreen::Schedule, 6 },
        { CRVNAppScreen::Loading, 7 },
        { CRVNAppScreen::Menu, 8 },
        { CRVNAppScreen::Settings, 9 },
        { CRVNAppScreen::Preferences, 10 },
        { CRVNAppScreen::Help, 11 },
        { CRVNAppScreen::Feedback, 12 },
        { CRVNAppScreen::AppInfo, 13 },
        { CRVNAppScreen::PrivacyPolicy, 14 },
        { CRVNAppScreen::TermsOfUse, 15 },
        { CRVNAppScreen::AdChoices, 16 },
        { CRVNAppScreen::AboutNielsen, 17 },
        { CRVNAppScreen::EndSlate, 18 },
        { CRVNAppScreen::Search, 19 },
    };
    for (const auto& [screen, code] : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(static_cast<int64_t>(screen), code);
        // Passing the screen through a navigation record must give the same number back.
        EXPECT_EQ(static_cast<int64_t>(CRVNAppNavigationTrackData(screen).appScreen()), code);
    }
}
