// The text styles of the screens: one operation per text element, each answering a font of a named
// face at its phone or tablet size (the same size on both where the two are equal). Screens ask here
// instead of naming faces and sizes themselves. A face the platform does not know gives no font, and
// the view that asked keeps its default font.
#pragma once

#include "platform/graphics/Font.h"

#include <optional>
#include <string_view>

// Holds the text styles as static functions beside the face names they can draw on, and keeps no
// state, so screens call them through the class name. A named style takes no arguments: the caller
// picks the text element and gets one font back, with no say in face or size. fontWithName is the
// general form, which takes a face and both sizes. Each function returns an optional, so a caller
// has to test the result before using it.
class CRVNAppFonts {
public:
    // The faces, by PostScript name.
    static constexpr std::string_view kAvenirLTProBlack = "AvenirLTPro-Black";
    // This and kAvenirHeavy are two different lookup names, "AvenirLTPro-Heavy" and
    // "Avenir-Heavy". Replacing one with the other asks the platform for another face, and a
    // device may know one and not the other.
    static constexpr std::string_view kAvenirLTProHeavy = "AvenirLTPro-Heavy";
    // Static constexpr members are implicitly inline, so this header can be included in many
    // source files without a separate definition. Each view points at a string literal and stays
    // valid for the whole run.
    static constexpr std::string_view kAvenirLTProBook = "AvenirLTPro-Book";
    static constexpr std::string_view kAvenirHeavy = "Avenir-Heavy";
    // Differs from the next name only by "Light". Both are plain string views, so a mix-up
    // compiles without a warning.
    static constexpr std::string_view kUniversLTLightUltraCondensed = "UniversLT-LightUltraCondensed";
    static constexpr std::string_view kUniversLTUltraCondensed = "UniversLT-UltraCondensed";
    // Spelled with a lower-case c, as are the medium and bold faces below; only the next constant
    // has the capital.
    static constexpr std::string_view kFlamaSemicondensedBasic = "FlamaSemicondensed-Basic";
    // The player's error overlay names the basic face with a capital C; both names draw the same face.
    static constexpr std::string_view kFlamaSemiCondensedBasic = "FlamaSemiCondensed-Basic";
    static constexpr std::string_view kFlamaSemicondensedMedium = "FlamaSemicondensed-Medium";
    static constexpr std::string_view kFlamaSemicondensedBold = "FlamaSemicondensed-Bold";
    static constexpr std::string_view kFranklinGothicLTProBk = "FranklinGothicLTPro-Bk";
    // The one name here without a style suffix after a hyphen.
    static constexpr std::string_view kManus = "Manus";

    // An empty optional means the face was not found. Dereferencing it unchecked is undefined
    // behaviour, so test it first and leave the view's font alone when it is empty.
    static std::optional<gfx::Font> homeHeroViewTitle();
    static std::optional<gfx::Font> homeHeroViewViolator();
    static std::optional<gfx::Font> homeHeroViewExpiration();
    static std::optional<gfx::Font> homeFeedViewTitle();
    static std::optional<gfx::Font> homeFeedViewViolator();
    static std::optional<gfx::Font> brushViewTuneInText();
    static std::optional<gfx::Font> brushViewCustomText();
    static std::optional<gfx::Font> showHeroTuneInText();
    static std::optional<gfx::Font> showHeroViewDescriptionSeasonEpisode();
    static std::optional<gfx::Font> showHeroViewViolator();
    static std::optional<gfx::Font> showHeroViewLogoTitle();
    static std::optional<gfx::Font> showHeroViewExpiration();
    static std::optional<gfx::Font> showSponsor();
    static std::optional<gfx::Font> showFeedVideoTitle();
    static std::optional<gfx::Font> showListTitle();
    static std::optional<gfx::Font> showListDescription();
    static std::optional<gfx::Font> showListExtraInfo();
    // The header's info and title texts each have a description style and a cell style. All four
    // return the same type, so only the name tells a caller which layout it is asking for.
    static std::optional<gfx::Font> livePlayerDescriptionHeaderInfoDescription();
    static std::optional<gfx::Font> livePlayerDescriptionHeaderTitleDescription();
    static std::optional<gfx::Font> livePlayerDescriptionHeaderInfoCell();
    static std::optional<gfx::Font> livePlayerDescriptionHeaderTitleCell();
    static std::optional<gfx::Font> livePlayerDescriptionBodyAiredTitle();
    static std::optional<gfx::Font> livePlayerDescriptionBodyDescription();
    static std::optional<gfx::Font> livePlayerSponsor();
    static std::optional<gfx::Font> livePlayerSponsorCell();
    static std::optional<gfx::Font> livePlayerTitleInfo();
    static std::optional<gfx::Font> livePlayerTitleInfoCell();
    static std::optional<gfx::Font> playerDescriptionHeaderInfoDescription();
    static std::optional<gfx::Font> playerDescriptionHeaderTitleDescription();
    static std::optional<gfx::Font> playerDescriptionBodyAiredTitle();
    static std::optional<gfx::Font> playerDescriptionBodyDescription();
    static std::optional<gfx::Font> playerSponsor();
    static std::optional<gfx::Font> playerControlsTitle();
    static std::optional<gfx::Font> playerControlsSeries();
    static std::optional<gfx::Font> playerControlsSeasonEpisode();
    static std::optional<gfx::Font> playerControlsEpisodeName();
    static std::optional<gfx::Font> livePlayerLiveWatermark();
    static std::optional<gfx::Font> videoOnDemandPlayerTimeStamp();
    // Returns one font like the others, despite the plural name.
    static std::optional<gfx::Font> settingsOverviewListItemFonts();
    static std::optional<gfx::Font> scheduleDescriptionBodyAiredTitle();
    static std::optional<gfx::Font> scheduleDescriptionBodyDescription();
    // Of the schedule styles, the sponsor text has only this cell form, while the aired title and
    // the description have a plain form and a cell form.
    static std::optional<gfx::Font> scheduleSponsorCell();
    static std::optional<gfx::Font> scheduleDescriptionBodyAiredTitleCell();
    static std::optional<gfx::Font> scheduleDescriptionBodyDescriptionCell();
    static std::optional<gfx::Font> showListControllerSection();
    static std::optional<gfx::Font> videoOnDemandPlayerSlateVideoContainerButton();
    static std::optional<gfx::Font> videoOnDemandPlayerSlateHeaderWatchingNowLabel();
    static std::optional<gfx::Font> videoOnDemandPlayerSlateHeaderSecondaryTitle();
    // The main title is drawn from two texts with a style each, so the two parts can differ in
    // face or size; the cell title below is split the same way.
    static std::optional<gfx::Font> videoOnDemandPlayerSlateHeaderMainTitleFirstText();
    static std::optional<gfx::Font> videoOnDemandPlayerSlateHeaderMainTitleSecondText();
    static std::optional<gfx::Font> videoOnDemandPlayerSlateCellCollectionText();
    static std::optional<gfx::Font> videoOnDemandPlayerSlateCellTitleFirstText();
    static std::optional<gfx::Font> videoOnDemandPlayerSlateCellTitleSecondText();
    static std::optional<gfx::Font> videoOnDemandPlayerSlateCellParentalRatingText();
    static std::optional<gfx::Font> videoPlayerVisitAdvertiserButton();
    static std::optional<gfx::Font> videoPlayerCastLabel();
    static std::optional<gfx::Font> videoPlayerCastInfo();
    static std::optional<gfx::Font> videoPlayerMessageOverlayTitle();
    static std::optional<gfx::Font> videoPlayerMessageOverlayDescription();

    // The face at the phone size or, on a tablet, at the tablet size.
    static std::optional<gfx::Font> fontWithName(std::string_view name, double phoneSize, double tabletSize);

    // Deleting the constructor keeps anyone from creating an object of a class that has nothing to
    // hold.
    CRVNAppFonts() = delete;
};
