#include "util/CRVNAppFonts.h"

#include "platform/foundation/Device.h"

#include <gtest/gtest.h>

namespace {

class CRVNAppFontsTest : public ::testing::Test {
protected:
    // An idiom left on the shared device would change the sizes seen by later tests in the same
    // process.
    void TearDown() override { fnd::Device::currentDevice().reset(); }
    void useDevice(fnd::UserInterfaceIdiom idiom) { fnd::Device::currentDevice().setUserInterfaceIdiom(idiom); }
};

TEST_F(CRVNAppFontsTest, EveryTextStyleIsItsFaceAtThePhoneOrTabletSize)
{
    // One row for each style. The style is called through a plain function pointer, which works
    // because the operations are static and take no arguments.
    struct Case {
        // Repeats the function's name as text, since a failure message could otherwise show no
        // more than a pointer.
        const char* operation;
        // The result is optional because a face that cannot be resolved gives no font.
        std::optional<gfx::Font> (*font)();
        const char* face;
        double phone;
        double tablet;
    };
    // A new style needs a row here, as nothing finds the functions by itself. Equal sizes, such as
    // 35 and 35 for brushViewTuneInText, state that the style does not grow on a tablet. The face
    // names are compared exactly, so "FlamaSemiCondensed-Basic" in the last row and
    // "FlamaSemicondensed-Basic" elsewhere are two different names, as are "Avenir-Heavy" and
    // "AvenirLTPro-Heavy".
    const Case cases[] = {
        { "homeHeroViewTitle", &CRVNAppFonts::homeHeroViewTitle, "AvenirLTPro-Black", 28, 45 },
        { "homeHeroViewViolator", &CRVNAppFonts::homeHeroViewViolator, "UniversLT-LightUltraCondensed", 18, 24 },
        { "homeHeroViewExpiration", &CRVNAppFonts::homeHeroViewExpiration, "FlamaSemicondensed-Medium", 8, 12 },
        { "homeFeedViewTitle", &CRVNAppFonts::homeFeedViewTitle, "AvenirLTPro-Black", 25, 39 },
        { "homeFeedViewViolator", &CRVNAppFonts::homeFeedViewViolator, "UniversLT-LightUltraCondensed", 14, 19 },
        { "brushViewTuneInText", &CRVNAppFonts::brushViewTuneInText, "UniversLT-LightUltraCondensed", 35, 35 },
        { "brushViewCustomText", &CRVNAppFonts::brushViewCustomText, "FlamaSemicondensed-Basic", 20, 25 },
        { "showHeroTuneInText", &CRVNAppFonts::showHeroTuneInText, "UniversLT-LightUltraCondensed", 16, 16 },
        { "showHeroViewDescriptionSeasonEpisode", &CRVNAppFonts::showHeroViewDescriptionSeasonEpisode, "FlamaSemicondensed-Bold", 19, 19 },
        { "showHeroViewViolator", &CRVNAppFonts::showHeroViewViolator, "UniversLT-LightUltraCondensed", 18, 18 },
        { "showHeroViewLogoTitle", &CRVNAppFonts::showHeroViewLogoTitle, "FlamaSemicondensed-Bold", 30, 40 },
        { "showHeroViewExpiration", &CRVNAppFonts::showHeroViewExpiration, "AvenirLTPro-Heavy", 9, 9 },
        { "showSponsor", &CRVNAppFonts::showSponsor, "AvenirLTPro-Book", 9, 9 },
        { "showFeedVideoTitle", &CRVNAppFonts::showFeedVideoTitle, "AvenirLTPro-Black", 19, 19 },
        { "showListTitle", &CRVNAppFonts::showListTitle, "AvenirLTPro-Book", 16, 16 },
        { "showListDescription", &CRVNAppFonts::showListDescription, "AvenirLTPro-Black", 16, 16 },
        { "showListExtraInfo", &CRVNAppFonts::showListExtraInfo, "AvenirLTPro-Heavy", 9, 9 },
        { "livePlayerDescriptionHeaderInfoDescription", &CRVNAppFonts::livePlayerDescriptionHeaderInfoDescription, "AvenirLTPro-Heavy", 9, 14 },
        { "livePlayerDescriptionHeaderTitleDescription", &CRVNAppFonts::livePlayerDescriptionHeaderTitleDescription, "AvenirLTPro-Black", 16, 25 },
        { "livePlayerDescriptionHeaderInfoCell", &CRVNAppFonts::livePlayerDescriptionHeaderInfoCell, "AvenirLTPro-Heavy", 9, 9 },
        { "livePlayerDescriptionHeaderTitleCell", &CRVNAppFonts::livePlayerDescriptionHeaderTitleCell, "AvenirLTPro-Black", 16, 16 },
        { "livePlayerDescriptionBodyAiredTitle", &CRVNAppFonts::livePlayerDescriptionBodyAiredTitle, "AvenirLTPro-Heavy", 11, 14 },
        { "livePlayerDescriptionBodyDescription", &CRVNAppFonts::livePlayerDescriptionBodyDescription, "AvenirLTPro-Book", 12, 16 },
        { "livePlayerSponsor", &CRVNAppFonts::livePlayerSponsor, "AvenirLTPro-Book", 12, 20 },
        { "livePlayerSponsorCell", &CRVNAppFonts::livePlayerSponsorCell, "AvenirLTPro-Book", 9, 14 },
        { "livePlayerTitleInfo", &CRVNAppFonts::livePlayerTitleInfo, "AvenirLTPro-Book", 16, 16 },
        { "livePlayerTitleInfoCell", &CRVNAppFonts::livePlayerTitleInfoCell, "FlamaSemicondensed-Basic", 16, 16 },
        { "playerDescriptionHeaderInfoDescription", &CRVNAppFonts::playerDescriptionHeaderInfoDescription, "FlamaSemicondensed-Medium", 9, 14 },
        { "playerDescriptionHeaderTitleDescription", &CRVNAppFonts::playerDescriptionHeaderTitleDescription, "FlamaSemicondensed-Bold", 16, 25 },
        { "playerDescriptionBodyAiredTitle", &CRVNAppFonts::playerDescriptionBodyAiredTitle, "FlamaSemicondensed-Medium", 9, 14 },
        { "playerDescriptionBodyDescription", &CRVNAppFonts::playerDescriptionBodyDescription, "FranklinGothicLTPro-Bk", 12, 16 },
        { "playerSponsor", &CRVNAppFonts::playerSponsor, "Manus", 12, 20 },
        { "playerControlsTitle", &CRVNAppFonts::playerControlsTitle, "AvenirLTPro-Black", 16, 25 },
        { "playerControlsSeries", &CRVNAppFonts::playerControlsSeries, "AvenirLTPro-Heavy", 9, 14 },
        { "playerControlsSeasonEpisode", &CRVNAppFonts::playerControlsSeasonEpisode, "AvenirLTPro-Black", 16, 25 },
        { "playerControlsEpisodeName", &CRVNAppFonts::playerControlsEpisodeName, "AvenirLTPro-Book", 16, 25 },
        { "livePlayerLiveWatermark", &CRVNAppFonts::livePlayerLiveWatermark, "AvenirLTPro-Black", 11, 16 },
        { "videoOnDemandPlayerTimeStamp", &CRVNAppFonts::videoOnDemandPlayerTimeStamp, "AvenirLTPro-Book", 10, 19 },
        { "settingsOverviewListItemFonts", &CRVNAppFonts::settingsOverviewListItemFonts, "AvenirLTPro-Book", 16, 16 },
        { "scheduleDescriptionBodyAiredTitle", &CRVNAppFonts::scheduleDescriptionBodyAiredTitle, "AvenirLTPro-Heavy", 9, 9 },
        { "scheduleDescriptionBodyDescription", &CRVNAppFonts::scheduleDescriptionBodyDescription, "AvenirLTPro-Book", 12, 12 },
        { "scheduleSponsorCell", &CRVNAppFonts::scheduleSponsorCell, "AvenirLTPro-Book", 9, 9 },
        { "scheduleDescriptionBodyAiredTitleCell", &CRVNAppFonts::scheduleDescriptionBodyAiredTitleCell, "AvenirLTPro-Heavy", 9, 9 },
        { "scheduleDescriptionBodyDescriptionCell", &CRVNAppFonts::scheduleDescriptionBodyDescriptionCell, "AvenirLTPro-Book", 12, 12 },
        { "showListControllerSection", &CRVNAppFonts::showListControllerSection, "UniversLT-UltraCondensed", 30, 35 },
        { "videoOnDemandPlayerSlateVideoContainerButton", &CRVNAppFonts::videoOnDemandPlayerSlateVideoContainerButton, "AvenirLTPro-Heavy", 11, 13 },
        { "videoOnDemandPlayerSlateHeaderWatchingNowLabel", &CRVNAppFonts::videoOnDemandPlayerSlateHeaderWatchingNowLabel, "UniversLT-LightUltraCondensed", 16, 25 },
        { "videoOnDemandPlayerSlateHeaderSecondaryTitle", &CRVNAppFonts::videoOnDemandPlayerSlateHeaderSecondaryTitle, "AvenirLTPro-Heavy", 13, 17 },
        { "videoOnDemandPlayerSlateHeaderMainTitleFirstText", &CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText, "AvenirLTPro-Black", 19, 24 },
        { "videoOnDemandPlayerSlateHeaderMainTitleSecondText", &CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleSecondText, "AvenirLTPro-Heavy", 19, 24 },
        { "videoOnDemandPlayerSlateCellCollectionText", &CRVNAppFonts::videoOnDemandPlayerSlateCellCollectionText, "AvenirLTPro-Heavy", 10, 13 },
        { "videoOnDemandPlayerSlateCellTitleFirstText", &CRVNAppFonts::videoOnDemandPlayerSlateCellTitleFirstText, "AvenirLTPro-Black", 16, 19 },
        { "videoOnDemandPlayerSlateCellTitleSecondText", &CRVNAppFonts::videoOnDemandPlayerSlateCellTitleSecondText, "AvenirLTPro-Heavy", 16, 19 },
        { "videoOnDemandPlayerSlateCellParentalRatingText", &CRVNAppFonts::videoOnDemandPlayerSlateCellParentalRatingText, "AvenirLTPro-Heavy", 9, 9 },
        { "videoPlayerVisitAdvertiserButton", &CRVNAppFonts::videoPlayerVisitAdvertiserButton, "Avenir-Heavy", 12, 12 },
        { "videoPlayerCastLabel", &CRVNAppFonts::videoPlayerCastLabel, "FlamaSemicondensed-Medium", 18, 18 },
        { "videoPlayerCastInfo", &CRVNAppFonts::videoPlayerCastInfo, "FlamaSemicondensed-Basic", 14, 14 },
        { "videoPlayerMessageOverlayTitle", &CRVNAppFonts::videoPlayerMessageOverlayTitle, "FlamaSemicondensed-Bold", 18, 18 },
        { "videoPlayerMessageOverlayDescription", &CRVNAppFonts::videoPlayerMessageOverlayDescription, "FlamaSemiCondensed-Basic", 15, 15 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // The idiom has to be set before the style is called, because the size is picked during
        // the call. For homeHeroViewTitle the phone call gives 28 and the later tablet call 45.
        useDevice(fnd::UserInterfaceIdiom::Phone);
        auto phone = c.font();
        // A fatal check, since the next lines dereference the optional. It leaves the whole test,
        // so the rows after a missing font are not checked in that run.
        ASSERT_TRUE(phone);
        // The font reports the name that was asked for, even where another face stands in for it
        // when drawing.
        EXPECT_EQ(phone->fontName(), c.face);
        // Exact comparison of doubles is fine here: the sizes are whole numbers, which a double
        // holds exactly.
        EXPECT_EQ(phone->pointSize(), c.phone);
        useDevice(fnd::UserInterfaceIdiom::Pad);
        // The style is called a second time instead of reusing the phone's font, which keeps the
        // size it was made with.
        auto tablet = c.font();
        ASSERT_TRUE(tablet);
        // The face must be the same on both devices; only the size may depend on the idiom.
        EXPECT_EQ(tablet->fontName(), c.face);
        EXPECT_EQ(tablet->pointSize(), c.tablet);
    }
}

TEST_F(CRVNAppFontsTest, EachBrandFaceIsDrawnByAStandInOfItsBuild)
{
    // The brand faces are not installed here: each resolves through the drawing layer's stand-ins,
    // the heavier faces heavier and the condensed ones narrower than the book face.
    auto face = [](std::string_view name) {
        // Equal phone and tablet sizes make the result independent of the device idiom, so the
        // comparisons below are about the face alone.
        auto font = CRVNAppFonts::fontWithName(name, 16, 16);
        // Not a fatal check, because googletest's ASSERT macros return without a value and cannot
        // be used in a lambda that returns one. The next line therefore has to cope with a missing
        // font.
        EXPECT_TRUE(font) << name;
        return font ? font->face() : gfx::FontFace {};
    };
    EXPECT_GT(face(CRVNAppFonts::kAvenirLTProBlack).weight, face(CRVNAppFonts::kAvenirLTProHeavy).weight);
    EXPECT_GT(face(CRVNAppFonts::kAvenirLTProHeavy).weight, face(CRVNAppFonts::kAvenirLTProBook).weight);
    EXPECT_EQ(face(CRVNAppFonts::kUniversLTLightUltraCondensed).stretch, gfx::FontStretch::UltraCondensed);
    EXPECT_EQ(face(CRVNAppFonts::kUniversLTUltraCondensed).stretch, gfx::FontStretch::UltraCondensed);
    // Both of these faces have the same stretch, so the weight is what keeps the light one apart
    // from the regular one.
    EXPECT_GT(face(CRVNAppFonts::kUniversLTUltraCondensed).weight, face(CRVNAppFonts::kUniversLTLightUltraCondensed).weight);
    // The three differ in weight by name, but only their shared width is checked here.
    for (auto name : { CRVNAppFonts::kFlamaSemicondensedBasic, CRVNAppFonts::kFlamaSemicondensedMedium, CRVNAppFonts::kFlamaSemicondensedBold })
        EXPECT_EQ(face(name).stretch, gfx::FontStretch::SemiCondensed) << name;
    EXPECT_EQ(face(CRVNAppFonts::kFlamaSemiCondensedBasic), face(CRVNAppFonts::kFlamaSemicondensedBasic));
    // Only the weight has to match: the name without "LTPro" must be as heavy as its counterpart,
    // while family and width are left open.
    EXPECT_EQ(face(CRVNAppFonts::kAvenirHeavy).weight, face(CRVNAppFonts::kAvenirLTProHeavy).weight);
    EXPECT_TRUE(face(CRVNAppFonts::kManus).italic);
    // A non-empty family is enough here; neither weight nor width is laid down for this face.
    EXPECT_TRUE(face(CRVNAppFonts::kFranklinGothicLTProBk).family.size());
}

TEST_F(CRVNAppFontsTest, AFaceThePlatformDoesNotKnowGivesNoFont)
{
    // Set for the known face further down, whose expected size is the tablet's.
    useDevice(fnd::UserInterfaceIdiom::Pad);
    // An unknown name must give an empty optional and not some default font, so that a misspelt
    // face is noticed instead of being drawn in another one.
    EXPECT_EQ(CRVNAppFonts::fontWithName("NoSuchFace-Regular", 12, 20), std::nullopt);
    // The same call with a known name on the same device shows that the empty result above came
    // from the name. Of the sizes 28 and 45 the second is used, since the idiom is the tablet's.
    auto known = CRVNAppFonts::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 28, 45);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->pointSize(), 45);
}

} // namespace
