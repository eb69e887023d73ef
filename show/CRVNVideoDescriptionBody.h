// A ready-made video description body: a white view holding its information view across its whole
// width. Nothing is laid out at creation: the creator sends setupConstraints once the view is in place.
// Main thread only.
#pragma once

#include "show/CRVNVideoDescriptionBodyInfoView.h"

#include <memory>
#include <optional>
#include <string>

class CRVNVideoDescriptionBody : public ui::View {
public:
    // initWithTvShowInfo:andDescription:andSponsoredByText:andSponsorLogoImage:
    static std::shared_ptr<CRVNVideoDescriptionBody> create(const std::optional<std::string>& tvShowInfo,
        const std::optional<std::string>& description, const std::optional<std::string>& sponsoredByText,
        std::shared_ptr<gfx::Image> sponsorLogoImage);

    std::string className() const override { return "CRVNVideoDescriptionBody"; }

    // Pins the information view, then lays it out.
    void setupConstraints();
    // The information view's alpha.
    void setContentAlpha(double alpha);

    const std::shared_ptr<CRVNVideoDescriptionBodyInfoView>& infoView() const { return m_infoView; }

private:
    std::shared_ptr<CRVNVideoDescriptionBodyInfoView> m_infoView;
};
