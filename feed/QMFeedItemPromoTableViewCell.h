// The promotion card of the show page's feeds: the promotion's picture (0.562 of the card's width
// high) over its title in upper case (with the sponsor's logo before it once that has loaded), its
// description and the call-to-action label. A tap follows the promotion's link: a web address goes
// to the show page, a telephone or mail address to the system, otherwise the deep link to the show
// page.
#pragma once

#include "feed/QMFeedItemTableViewCell.h"
#include "feed/QMPromoButton.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

class QMPromo;

// How a card follows an address it was given by the content server, its scheme compared without
// regard to case: "http" and "https" go to the show page (the in-app browser); "file", "javascript"
// and "data", which would reach the device's files or run code, and addresses without a scheme are
// refused (logged), since the address comes from outside; every other scheme (telephone, mail, app
// store) goes to the system.
enum class QMFeedLinkRoute { Browser, System, Refused };
QMFeedLinkRoute feedLinkRouteForURL(const fnd::URL& url);
// Follows an address by its route; the browser route goes to `browserDelegate` (the card's delegate
// when it answers cellRequestedToOpenUrl:, otherwise nothing).
void openFeedLink(const std::shared_ptr<CRVNFeedTableViewCellDelegate>& browserDelegate, const fnd::URL& url);

// Lets the cards' multi-line labels wrap at the widths the layout gave them (their intrinsic height
// is measured at that width from then on). True when a width changed: the caller lays out again.
bool wrapLabelsAtTheirWidths(std::initializer_list<ui::Label*> labels);

class QMFeedItemPromoTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kPromoCell";
    static constexpr const char* kButtonImageName = "ShowFeed-Button";
    static constexpr double kImageRatio = 0.562;
    static constexpr double kTextInset = 20;
    static constexpr double kTitleTop = 17;
    static constexpr double kDescriptionLineSpacing = 3;
    static constexpr double kLogoHeight = 13;
    static constexpr double kLogoBaselineOffset = -1.5;

    QMFeedItemPromoTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "QMFeedItemPromoTableViewCell"; }
    long feedItemType() const override { return QMFeedItemAlignmentTypeFullWidth; }

    void loadContentWithPromo(const std::shared_ptr<QMPromo>& promo);
    void didSelectFeed() override;
    void prepareForReuse() override;
    // The title and the description wrap at the card's width.
    void layoutSubviews() override;

    // Puts a loaded logo before the title, unless the card has moved on to another logo address
    // since it was asked for.
    void showSponsorLogo(const std::shared_ptr<gfx::Image>& logo, const std::optional<fnd::URL>& requestedURL);

    const std::shared_ptr<QMPromo>& promo() const { return m_promo; }
    const std::optional<fnd::URL>& sponsorImageURL() const { return m_sponsorImageURL; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<ui::ImageView>& promoImageView() const { return m_promoImageView; }
    const std::shared_ptr<ui::View>& infoBackgroundView() const { return m_infoBackgroundView; }
    const std::shared_ptr<ui::ImageView>& sponsorImageView() const { return m_sponsorImageView; }
    const std::shared_ptr<QMPromoButton>& promoButton() const { return m_promoButton; }
    const std::shared_ptr<ui::LayoutConstraint>& promoImageViewHeightConstraint() const { return m_promoImageViewHeightConstraint; }

private:
    void setupView();
    void setupConstraints();
    void setupSponsorLogo();
    void loadVisualAssets();
    std::string currentTitle() const;

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_descriptionLabel;
    std::shared_ptr<ui::ImageView> m_promoImageView;
    std::shared_ptr<ui::View> m_infoBackgroundView;
    std::shared_ptr<ui::ImageView> m_sponsorImageView; // loads the logo; never shown
    std::shared_ptr<QMPromoButton> m_promoButton;
    std::optional<fnd::URL> m_sponsorImageURL;
    std::shared_ptr<QMPromo> m_promo;
    std::shared_ptr<ui::LayoutConstraint> m_promoImageViewHeightConstraint;
};
