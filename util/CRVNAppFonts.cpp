/*
 * Maps each text role of the user interface to a typeface and a pair of point sizes, one for
 * phones and one for iPads. Every role goes through the same helper, which asks for the device
 * kind and looks the font up anew on each call, so nothing is cached here. Roles that share a face
 * and sizes are still separate entries, and changing one leaves the others as they are.
 */
#include "util/CRVNAppFonts.h"

#include "util/CRVNDeviceUtil.h"

// The order of the sizes is phone first, tablet second; both are doubles, so swapping them
// compiles without complaint. The result of the font lookup is handed on unchanged, so a caller
// has to check for an empty optional before using the font.
std::optional<gfx::Font> CRVNAppFonts::fontWithName(std::string_view name, double phoneSize, double tabletSize)
{
    return gfx::Font::fontWithName(name, isIPadDevice() ? tabletSize : phoneSize);
}

// On a phone this asks for size 28, on an iPad for 45. The feed title below uses the same face one
// step smaller, 25 and 39, which keeps the hero title dominant on both devices.
std::optional<gfx::Font> CRVNAppFonts::homeHeroViewTitle() { return fontWithName(kAvenirLTProBlack, 28, 45); }
std::optional<gfx::Font> CRVNAppFonts::homeHeroViewViolator() { return fontWithName(kUniversLTLightUltraCondensed, 18, 24); }
std::optional<gfx::Font> CRVNAppFonts::homeHeroViewExpiration() { return fontWithName(kFlamaSemicondensedMedium, 8, 12); }
std::optional<gfx::Font> CRVNAppFonts::homeFeedViewTitle() { return fontWithName(kAvenirLTProBlack, 25, 39); }
std::optional<gfx::Font> CRVNAppFonts::homeFeedViewViolator() { return fontWithName(kUniversLTLightUltraCondensed, 14, 19); }
// Equal sizes make the device check irrelevant: the text is 35 on phones and iPads alike, while
// the custom text of the same view grows from 20 to 25.
std::optional<gfx::Font> CRVNAppFonts::brushViewTuneInText() { return fontWithName(kUniversLTLightUltraCondensed, 35, 35); }
std::optional<gfx::Font> CRVNAppFonts::brushViewCustomText() { return fontWithName(kFlamaSemicondensedBasic, 20, 25); }
std::optional<gfx::Font> CRVNAppFonts::showHeroTuneInText() { return fontWithName(kUniversLTLightUltraCondensed, 16, 16); }
std::optional<gfx::Font> CRVNAppFonts::showHeroViewDescriptionSeasonEpisode() { return fontWithName(kFlamaSemicondensedBold, 19, 19); }
std::optional<gfx::Font> CRVNAppFonts::showHeroViewViolator() { return fontWithName(kUniversLTLightUltraCondensed, 18, 18); }
// The one show hero font that depends on the device, 30 against 40; the other show hero entries
// stay at a fixed size, so on an iPad the logo title grows relative to them.
std::optional<gfx::Font> CRVNAppFonts::showHeroViewLogoTitle() { return fontWithName(kFlamaSemicondensedBold, 30, 40); }
std::optional<gfx::Font> CRVNAppFonts::showHeroViewExpiration() { return fontWithName(kAvenirLTProHeavy, 9, 9); }
std::optional<gfx::Font> CRVNAppFonts::showSponsor() { return fontWithName(kAvenirLTProBook, 9, 9); }
std::optional<gfx::Font> CRVNAppFonts::showFeedVideoTitle() { return fontWithName(kAvenirLTProBlack, 19, 19); }
// Title and description are both 16 on every device, so only the face tells them apart: Book for
// the title, Black for the description.
std::optional<gfx::Font> CRVNAppFonts::showListTitle() { return fontWithName(kAvenirLTProBook, 16, 16); }
std::optional<gfx::Font> CRVNAppFonts::showListDescription() { return fontWithName(kAvenirLTProBlack, 16, 16); }
std::optional<gfx::Font> CRVNAppFonts::showListExtraInfo() { return fontWithName(kAvenirLTProHeavy, 9, 9); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerDescriptionHeaderInfoDescription() { return fontWithName(kAvenirLTProHeavy, 9, 14); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerDescriptionHeaderTitleDescription() { return fontWithName(kAvenirLTProBlack, 16, 25); }
// The two header cell variants keep the phone sizes of the description variants above on every
// device. On an iPad the cell therefore gets 9 and 16 where the description header gets 14 and 25.
std::optional<gfx::Font> CRVNAppFonts::livePlayerDescriptionHeaderInfoCell() { return fontWithName(kAvenirLTProHeavy, 9, 9); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerDescriptionHeaderTitleCell() { return fontWithName(kAvenirLTProBlack, 16, 16); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerDescriptionBodyAiredTitle() { return fontWithName(kAvenirLTProHeavy, 11, 14); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerDescriptionBodyDescription() { return fontWithName(kAvenirLTProBook, 12, 16); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerSponsor() { return fontWithName(kAvenirLTProBook, 12, 20); }
// Unlike the header cell fonts, this cell font does scale, from 9 to 14, and stays below the 12
// and 20 of the sponsor text outside the cell.
std::optional<gfx::Font> CRVNAppFonts::livePlayerSponsorCell() { return fontWithName(kAvenirLTProBook, 9, 14); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerTitleInfo() { return fontWithName(kAvenirLTProBook, 16, 16); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerTitleInfoCell() { return fontWithName(kFlamaSemicondensedBasic, 16, 16); }
// The header sizes equal those of the live player, 9 and 14 here and 16 and 25 for the title, but
// the faces are Flama instead of Avenir. A change of size meant for both players has to be made in
// both groups.
std::optional<gfx::Font> CRVNAppFonts::playerDescriptionHeaderInfoDescription() { return fontWithName(kFlamaSemicondensedMedium, 9, 14); }
std::optional<gfx::Font> CRVNAppFonts::playerDescriptionHeaderTitleDescription() { return fontWithName(kFlamaSemicondensedBold, 16, 25); }
// On a phone this is 9 where the live player's counterpart is 11; on an iPad both are 14.
std::optional<gfx::Font> CRVNAppFonts::playerDescriptionBodyAiredTitle() { return fontWithName(kFlamaSemicondensedMedium, 9, 14); }
std::optional<gfx::Font> CRVNAppFonts::playerDescriptionBodyDescription() { return fontWithName(kFranklinGothicLTProBk, 12, 16); }
std::optional<gfx::Font> CRVNAppFonts::playerSponsor() { return fontWithName(kManus, 12, 20); }
std::optional<gfx::Font> CRVNAppFonts::playerControlsTitle() { return fontWithName(kAvenirLTProBlack, 16, 25); }
// The series line is the small one of the controls, at 9 and 14; the title, season and episode,
// and episode name share 16 and 25.
std::optional<gfx::Font> CRVNAppFonts::playerControlsSeries() { return fontWithName(kAvenirLTProHeavy, 9, 14); }
std::optional<gfx::Font> CRVNAppFonts::playerControlsSeasonEpisode() { return fontWithName(kAvenirLTProBlack, 16, 25); }
std::optional<gfx::Font> CRVNAppFonts::playerControlsEpisodeName() { return fontWithName(kAvenirLTProBook, 16, 25); }
std::optional<gfx::Font> CRVNAppFonts::livePlayerLiveWatermark() { return fontWithName(kAvenirLTProBlack, 11, 16); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerTimeStamp() { return fontWithName(kAvenirLTProBook, 10, 19); }
std::optional<gfx::Font> CRVNAppFonts::settingsOverviewListItemFonts() { return fontWithName(kAvenirLTProBook, 16, 16); }
std::optional<gfx::Font> CRVNAppFonts::scheduleDescriptionBodyAiredTitle() { return fontWithName(kAvenirLTProHeavy, 9, 9); }
std::optional<gfx::Font> CRVNAppFonts::scheduleDescriptionBodyDescription() { return fontWithName(kAvenirLTProBook, 12, 12); }
std::optional<gfx::Font> CRVNAppFonts::scheduleSponsorCell() { return fontWithName(kAvenirLTProBook, 9, 9); }
// The two cell variants give the same face and size as the schedule fonts without the suffix, yet
// they are independent entries, so an edit to one does not reach the other.
std::optional<gfx::Font> CRVNAppFonts::scheduleDescriptionBodyAiredTitleCell() { return fontWithName(kAvenirLTProHeavy, 9, 9); }
std::optional<gfx::Font> CRVNAppFonts::scheduleDescriptionBodyDescriptionCell() { return fontWithName(kAvenirLTProBook, 12, 12); }
std::optional<gfx::Font> CRVNAppFonts::showListControllerSection() { return fontWithName(kUniversLTUltraCondensed, 30, 35); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateVideoContainerButton() { return fontWithName(kAvenirLTProHeavy, 11, 13); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateHeaderWatchingNowLabel() { return fontWithName(kUniversLTLightUltraCondensed, 16, 25); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateHeaderSecondaryTitle() { return fontWithName(kAvenirLTProHeavy, 13, 17); }
// First and second text share the sizes 19 and 24 and differ only in face, Black against Heavy.
// The cell title pair below follows the same pattern at 16 and 19, so resizing one half of a pair
// alone would break the match.
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleFirstText() { return fontWithName(kAvenirLTProBlack, 19, 24); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateHeaderMainTitleSecondText() { return fontWithName(kAvenirLTProHeavy, 19, 24); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateCellCollectionText() { return fontWithName(kAvenirLTProHeavy, 10, 13); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateCellTitleFirstText() { return fontWithName(kAvenirLTProBlack, 16, 19); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateCellTitleSecondText() { return fontWithName(kAvenirLTProHeavy, 16, 19); }
std::optional<gfx::Font> CRVNAppFonts::videoOnDemandPlayerSlateCellParentalRatingText() { return fontWithName(kAvenirLTProHeavy, 9, 9); }
// Uses kAvenirHeavy, a different constant from the kAvenirLTProHeavy of the neighbouring entries.
std::optional<gfx::Font> CRVNAppFonts::videoPlayerVisitAdvertiserButton() { return fontWithName(kAvenirHeavy, 12, 12); }
std::optional<gfx::Font> CRVNAppFonts::videoPlayerCastLabel() { return fontWithName(kFlamaSemicondensedMedium, 18, 18); }
std::optional<gfx::Font> CRVNAppFonts::videoPlayerCastInfo() { return fontWithName(kFlamaSemicondensedBasic, 14, 14); }
std::optional<gfx::Font> CRVNAppFonts::videoPlayerMessageOverlayTitle() { return fontWithName(kFlamaSemicondensedBold, 18, 18); }
// The constant here is spelled with a capital C in SemiCondensed and is a separate identifier from
// the kFlamaSemicondensedBasic that the cast info uses, so changing one does not affect the other.
std::optional<gfx::Font> CRVNAppFonts::videoPlayerMessageOverlayDescription() { return fontWithName(kFlamaSemiCondensedBasic, 15, 15); }
