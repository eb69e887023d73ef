// The inside of a ready-made video description body: an information line, the description (with a
// line spacing of 2, as many lines as it needs, empty when there is none) and a sponsored-by text
// beside a sponsor logo whose width follows the logo image's proportions (0 without an image).
// Nothing is laid out at creation: the creator sends setupConstraints once the view is in place.
// Main thread only.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>

class CRVNVideoDescriptionBodyInfoView : public ui::View {
public:
    static constexpr double kMargin = 22;
    static constexpr double kDescriptionTopMargin = 7;
    static constexpr double kDescriptionRightMargin = 74;
    static constexpr double kLogoGap = 3;
    static constexpr double kLogoBottomMargin = 20;
    static constexpr double kDescriptionLineSpacing = 2;
    static gfx::Color textColor() { return gfx::Color::rgb255(37, 37, 37); }
    static gfx::Color secondaryTextColor() { return gfx::Color::rgb255(153, 153, 153); }

    // initWithTvShowInfo:andDescription:andSponsoredByText:andSponsorLogoImage:
    static std::shared_ptr<CRVNVideoDescriptionBodyInfoView> create(const std::optional<std::string>& tvShowInfo,
        const std::optional<std::string>& description, const std::optional<std::string>& sponsoredByText,
        std::shared_ptr<gfx::Image> sponsorLogoImage);

    std::string className() const override { return "CRVNVideoDescriptionBodyInfoView"; }

    // The logo's height: 25 on tablets, 20 on phones.
    static long sponsorHeight();
    // The gap between the description and the logo: 33 on tablets, 14 on phones.
    static double sponsorTopMargin();

    void setupConstraints();

    const std::shared_ptr<ui::Label>& tvShowInfoLabel() const { return m_tvShowInfoLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<ui::Label>& sponsoredByLabel() const { return m_sponsoredByLabel; }
    const std::shared_ptr<ui::ImageView>& sponsorLogoImageView() const { return m_sponsorLogoImageView; }

private:
    void loadContentWithTvShowInfo(const std::optional<std::string>& tvShowInfo, const std::optional<std::string>& description,
        const std::optional<std::string>& sponsoredByText, std::shared_ptr<gfx::Image> sponsorLogoImage);
    void setupTvShowInfoLabelConstraints();
    void setupDescriptionLabelConstraints();
    void setupSponsoredByLabelConstraints();

    std::shared_ptr<ui::Label> m_tvShowInfoLabel;
    std::shared_ptr<ui::Label> m_descriptionLabel;
    std::shared_ptr<ui::Label> m_sponsoredByLabel;
    std::shared_ptr<ui::ImageView> m_sponsorLogoImageView;
};
