// The body inside a schedule row: no sponsor row, the button bar 20 pt under the description.
#pragma once

#include "player_screens/CRVNScheduleDescriptionBody.h"

class CRVNScheduleDescriptionBodyCell : public CRVNScheduleDescriptionBody {
public:
    static std::shared_ptr<CRVNScheduleDescriptionBodyCell> create(const std::string& ratingText, const std::string& description)
    {
        return createVariant<CRVNScheduleDescriptionBodyCell>(ratingText, description);
    }

    std::string className() const override { return "CRVNScheduleDescriptionBodyCell"; }

    std::optional<gfx::Font> fontBodyTitle() const override;
    std::optional<gfx::Font> fontBodyDescription() const override;
    std::optional<gfx::ParagraphStyle> descriptionParagraphStyle() const override;
    std::optional<std::string> descriptionFormat() const override { return "%@ %@"; }
};
