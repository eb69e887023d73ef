// The body of the live screen's programme panel: the base body with a sponsor row ("SPONSORED BY"
// and a 124 x 28 pt display ad of the schedule's ad section) between the description and the
// button bar. Fonts and the sponsor row's margin are larger on tablets. Building it points the ad
// manager at the schedule's section.
//
// Main thread only; made with create().
#pragma once

#include "player_screens/CRVNScheduleDescriptionBody.h"
#include "playback/CRVNSponsorView.h"

#include <memory>
#include <string>

class CRVNLivePlayerDescriptionBodyLive : public CRVNScheduleDescriptionBody {
public:
    static constexpr double kSponsorGap = 4;
    static constexpr double kSponsorLeft = 15;
    static constexpr double kBarBelowSponsor = 20;

    static std::shared_ptr<CRVNLivePlayerDescriptionBodyLive> create(const std::string& ratingText, const std::string& description)
    {
        return createVariant<CRVNLivePlayerDescriptionBodyLive>(ratingText, description);
    }

    std::string className() const override { return "CRVNLivePlayerDescriptionBodyLive"; }

    const std::shared_ptr<CRVNSponsorView>& sponsorView() const { return m_sponsorView; }

    std::optional<gfx::Font> fontBodyTitle() const override;
    std::optional<gfx::Font> fontBodyDescription() const override;
    std::optional<gfx::ParagraphStyle> descriptionParagraphStyle() const override;
    std::optional<std::string> descriptionFormat() const override;
    virtual std::optional<gfx::Font> sponsorFont() const;
    gfx::Size sponsorSize() const;
    virtual double sponsorTopMargin() const;

    void setContentAlpha(double alpha) override;

protected:
    void loadSponsorRow() override;
    void linkButtonBar() override;
    std::shared_ptr<ui::View> sponsorRow() const override { return m_sponsorView; }
    double sponsorRowHeight() const override { return sponsorTopMargin() + sponsorSize().height; }

private:
    std::shared_ptr<CRVNSponsorView> m_sponsorView;
};
