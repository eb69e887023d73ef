// The body of the schedule screen's programme panel: the live panel's body with the schedule's
// smaller fonts (the same on phones and tablets) and a 12 pt sponsor margin.
#pragma once

#include "player_screens/CRVNLivePlayerDescriptionBodyLive.h"

class CRVNScheduleDescriptionBodyLiveList : public CRVNLivePlayerDescriptionBodyLive {
public:
    static std::shared_ptr<CRVNScheduleDescriptionBodyLiveList> create(const std::string& ratingText, const std::string& description)
    {
        return createVariant<CRVNScheduleDescriptionBodyLiveList>(ratingText, description);
    }

    std::string className() const override { return "CRVNScheduleDescriptionBodyLiveList"; }

    std::optional<gfx::Font> fontBodyTitle() const override;
    std::optional<gfx::Font> fontBodyDescription() const override;
    std::optional<std::string> descriptionFormat() const override { return "%@ %@"; }
    std::optional<gfx::Font> sponsorFont() const override;
    double sponsorTopMargin() const override { return 12; }
};
