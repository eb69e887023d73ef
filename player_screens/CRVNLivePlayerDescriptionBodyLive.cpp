/*
 * Supplies the fonts, paragraph style and text format that set the live panel, the schedule panel
 * and the schedule row apart, and builds the live panel's sponsor row. The row takes a place in
 * the vertical chain description, sponsor, button bar. loadSponsorRow has to run before
 * linkButtonBar and setContentAlpha, because both use the view it creates.
 */
#include "player_screens/CRVNLivePlayerDescriptionBodyLive.h"

#include "config/CRVNConfiguration.h"
#include "player_screens/CRVNScheduleDescriptionBodyCell.h"
#include "player_screens/CRVNScheduleDescriptionBodyLiveList.h"
#include "player_screens/CRVNScheduleLayout.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"

namespace {

// Shared by the live panel and the schedule row, so a new line spacing here changes both.
gfx::ParagraphStyle scheduleParagraphStyle()
{
    gfx::ParagraphStyle style;
    style.lineSpacing = 3;
    return style;
}

} // namespace

// MARK: - Live panel

std::optional<gfx::Font> CRVNLivePlayerDescriptionBodyLive::fontBodyTitle() const
{
    return CRVNAppFonts::livePlayerDescriptionBodyAiredTitle();
}

std::optional<gfx::Font> CRVNLivePlayerDescriptionBodyLive::fontBodyDescription() const
{
    return CRVNAppFonts::livePlayerDescriptionBodyDescription();
}

std::optional<gfx::ParagraphStyle> CRVNLivePlayerDescriptionBodyLive::descriptionParagraphStyle() const
{
    return scheduleParagraphStyle();
}

std::optional<std::string> CRVNLivePlayerDescriptionBodyLive::descriptionFormat() const
{
    // Both forms take two values in the same order: tablets put them on separate lines, phones run
    // them on with a space.
    return isIPadDevice() ? "%@\n%@" : "%@ %@";
}

std::optional<gfx::Font> CRVNLivePlayerDescriptionBodyLive::sponsorFont() const
{
    return CRVNAppFonts::livePlayerSponsorCell();
}

gfx::Size CRVNLivePlayerDescriptionBodyLive::sponsorSize() const
{
    return CRVNConfiguration::sharedConfiguration().freewheelSponsorSize();
}

double CRVNLivePlayerDescriptionBodyLive::sponsorTopMargin() const
{
    // Also counted by sponsorRowHeight, so the constraint and the reported height stay in step:
    // with a 28 pt ad the row takes 52 on tablets and 40 on phones.
    return isIPadDevice() ? 24 : 12;
}

void CRVNLivePlayerDescriptionBodyLive::loadSponsorRow()
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    const std::string sectionId = isIPadDevice() ? configuration.freeWheelSectionIdScheduleTablet() : configuration.freeWheelSectionIdSchedulePhone();
    auto& adManager = CRVNFreeWheelAdManager::sharedManager();
    // The reset comes first, since afterwards it would follow the section just chosen. The manager
    // is shared, so the change reaches beyond this view.
    adManager.resetFreeWheelSection();
    adManager.setFreeWheelCShow(sectionId);
    // Asked through a virtual method, so a subclass can change the font without rebuilding the
    // row; no font means the system font at 9 pt.
    const auto font = sponsorFont().value_or(gfx::Font::systemFontOfSize(9));
    m_sponsorView = CRVNSponsorView::create("Sponsored by", sectionId, font, sponsorSize(), gfx::Color::black(), kSponsorGap);
    m_sponsorView->setTranslatesAutoresizingMaskIntoConstraints(false);
}

void CRVNLivePlayerDescriptionBodyLive::linkButtonBar()
{
    using A = ui::LayoutAttribute;
    auto self = shared_from_this();
    // The bar hangs from the sponsor view, not from the description. With a 28 pt ad it starts 60
    // below the description on phones (12 + 28 + 20) and 72 on tablets (24 + 28 + 20).
    addConstraints({
        scheduleConstraint(m_sponsorView, A::Top, desc(), A::Bottom, sponsorTopMargin()),
        scheduleConstraint(m_sponsorView, A::Left, self, A::Left, kSponsorLeft),
        scheduleConstraint(descriptionButtons(), A::Top, m_sponsorView, A::Bottom, kBarBelowSponsor),
    });
}

void CRVNLivePlayerDescriptionBodyLive::setContentAlpha(double alpha)
{
    CRVNScheduleDescriptionBody::setContentAlpha(alpha);
    m_sponsorView->setAlpha(alpha);
}

// MARK: - Schedule panel

std::optional<gfx::Font> CRVNScheduleDescriptionBodyLiveList::fontBodyTitle() const
{
    return CRVNAppFonts::scheduleDescriptionBodyAiredTitle();
}

std::optional<gfx::Font> CRVNScheduleDescriptionBodyLiveList::fontBodyDescription() const
{
    return CRVNAppFonts::scheduleDescriptionBodyDescription();
}

std::optional<gfx::Font> CRVNScheduleDescriptionBodyLiveList::sponsorFont() const
{
    return CRVNAppFonts::scheduleSponsorCell();
}

// MARK: - Schedule row

std::optional<gfx::Font> CRVNScheduleDescriptionBodyCell::fontBodyTitle() const
{
    return CRVNAppFonts::scheduleDescriptionBodyAiredTitleCell();
}

std::optional<gfx::Font> CRVNScheduleDescriptionBodyCell::fontBodyDescription() const
{
    return CRVNAppFonts::scheduleDescriptionBodyDescriptionCell();
}

std::optional<gfx::ParagraphStyle> CRVNScheduleDescriptionBodyCell::descriptionParagraphStyle() const
{
    return scheduleParagraphStyle();
}
