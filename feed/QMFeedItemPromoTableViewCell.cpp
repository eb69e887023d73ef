/*
 * Shows a promotion as a picture over an info area with title, description and action label, and
 * sends a tap to the promotion's link. It also holds two helpers that other cards use: one wraps
 * labels at their laid-out widths, the other decides who opens a link. Loading shows the plain
 * title at once and asks for the sponsor logo; when the logo arrives, the title is rebuilt with
 * the logo in front. The stored logo URL decides whether a late logo still belongs to the card.
 */
#include "feed/QMFeedItemPromoTableViewCell.h"

#include "content/QMPromo.h"
#include "home/CRVNHomeHeroInfoTitleView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageViewLoading.h"
#include "util/CRVNAppFonts.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <algorithm>
#include <cctype>

// Meant to run after a layout pass, when the frames are known. Null labels and labels without a
// width are skipped. A label laid out 280 wide with a preferred width of 0 is set to 280 and the
// result is true, asking the caller for another pass; the next call finds 280 on both sides and
// returns false, which ends the cycle.
bool wrapLabelsAtTheirWidths(std::initializer_list<ui::Label*> labels)
{
    bool changed = false;
    for (ui::Label* label : labels) {
        const double width = label ? label->frame().width() : 0;
        if (width > 0 && label->preferredMaxLayoutWidth() != width) {
            label->setPreferredMaxLayoutWidth(width);
            changed = true;
        }
    }
    return changed;
}

// Chooses by scheme alone. An address without a scheme, such as a relative one, counts as refused.
QMFeedLinkRoute feedLinkRouteForURL(const fnd::URL& url)
{
    std::string scheme = url.scheme().value_or(std::string());
    // Schemes ignore case, so "HTTPS" must match "https". The unsigned char matters because
    // tolower is undefined for negative values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme == "http" || scheme == "https")
        return QMFeedLinkRoute::Browser;
    // Addresses that would reach the device's files or run code are never handed on.
    if (scheme.empty() || scheme == "file" || scheme == "javascript" || scheme == "data")
        return QMFeedLinkRoute::Refused;
    // Whatever is left, such as mailto or an app's own scheme, goes to the system.
    return QMFeedLinkRoute::System;
}

void openFeedLink(const std::shared_ptr<CRVNFeedTableViewCellDelegate>& browserDelegate, const fnd::URL& url)
{
    switch (feedLinkRouteForURL(url)) {
    case QMFeedLinkRoute::Browser:
        // The delegate matters for web addresses alone; without one, a tap on such a link does
        // nothing, while the other routes work as usual.
        if (browserDelegate)
            browserDelegate->cellRequestedToOpenUrl(url);
        break;
    case QMFeedLinkRoute::System:
        ui::Application::sharedApplication().openURL(url.absoluteString());
        break;
    case QMFeedLinkRoute::Refused:
        fnd::logMessage("Feed card link with the scheme \"" + url.scheme().value_or(std::string()) + "\" ignored");
        break;
    }
}

QMFeedItemPromoTableViewCell::QMFeedItemPromoTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), 0)
{
    // Creates the views but leaves them out of the card; setupConstraints attaches them on the
    // first load.
    setupView();
}

void QMFeedItemPromoTableViewCell::setupView()
{
    // Unlike the other cards, this one never reaches beyond its row.
    setClipsToBounds(true);
    const gfx::Color dark = gfx::Color::rgb255(37, 37, 37);
    m_infoBackgroundView = std::make_shared<ui::View>();
    m_infoBackgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_titleLabel = ui::Label::create();
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 13))
        m_titleLabel->setFont(*font);
    m_titleLabel->setTextColor(dark);
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_titleLabel->setNumberOfLines(0);

    m_promoButton = QMPromoButton::create("", gfx::Image::imageNamed(kButtonImageName));
    m_promoButton->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_descriptionLabel = ui::Label::create();
    m_descriptionLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, 12))
        m_descriptionLabel->setFont(*font);
    m_descriptionLabel->setTextColor(dark);
    m_descriptionLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_descriptionLabel->setNumberOfLines(0);
    m_descriptionLabel->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);

    m_promoImageView = ui::ImageView::create();
    m_promoImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_promoImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_promoImageView->setClipsToBounds(true);

    // Not placed in the card by setupConstraints: it serves to load the logo, which is then drawn
    // as part of the title's text.
    m_sponsorImageView = ui::ImageView::create();
}

// The vertical rules form one chain from the card's top to its bottom: picture, title,
// description, action label. The card's height can thus follow from the texts and the width. It
// must run once, as a second run would add the rules again.
void QMFeedItemPromoTableViewCell::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto card = cellContainer();
    card->addSubview(m_infoBackgroundView);
    card->addSubview(m_titleLabel);
    card->addSubview(m_promoButton);
    card->addSubview(m_descriptionLabel);
    card->addSubview(m_promoImageView);
    const LayoutConstraint::ViewMap views { { "item", m_promoImageView }, { "background", m_infoBackgroundView } };
    // Ties one edge to another at a fixed distance. Distances from a right or bottom edge are
    // negative, because coordinates grow to the right and downwards.
    auto pin = [&](const std::shared_ptr<ui::View>& view, LayoutAttribute attribute, const std::shared_ptr<ui::View>& to, LayoutAttribute toAttribute,
                   double constant, float priority = ui::kLayoutPriorityRequired) {
        auto constraint = LayoutConstraint::constraintWithItem(view, attribute, LayoutRelation::Equal, to, toAttribute, 1, constant);
        constraint->setPriority(priority);
        card->addConstraint(constraint);
    };
    // The info area under the picture.
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[background]|", 0, {}, views));
    pin(m_infoBackgroundView, LayoutAttribute::Top, m_promoImageView, LayoutAttribute::Bottom, 0);
    pin(m_infoBackgroundView, LayoutAttribute::Bottom, card, LayoutAttribute::Bottom, 0);
    // Title, description and call-to-action label.
    pin(m_titleLabel, LayoutAttribute::Left, card, LayoutAttribute::Left, kTextInset);
    pin(m_titleLabel, LayoutAttribute::Right, card, LayoutAttribute::Right, -kTextInset);
    pin(m_titleLabel, LayoutAttribute::Top, m_infoBackgroundView, LayoutAttribute::Top, kTitleTop);
    pin(m_descriptionLabel, LayoutAttribute::Left, card, LayoutAttribute::Left, kTextInset);
    pin(m_descriptionLabel, LayoutAttribute::Right, m_infoBackgroundView, LayoutAttribute::Right, -kTextInset);
    pin(m_descriptionLabel, LayoutAttribute::Top, m_titleLabel, LayoutAttribute::Bottom, 10);
    pin(m_promoButton, LayoutAttribute::Right, card, LayoutAttribute::Right, -kTextInset);
    pin(m_promoButton, LayoutAttribute::Bottom, m_infoBackgroundView, LayoutAttribute::Bottom, -kTextInset);
    // The link of the chain that may give way: if the row is higher or lower than the content asks
    // for, this gap changes and the required rules still hold.
    pin(m_promoButton, LayoutAttribute::Top, m_descriptionLabel, LayoutAttribute::Bottom, 0, 999);
    // The picture across the top.
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[item]", 0, {}, views));
    // The height follows the picture's own width, whatever the size of the loaded image; the image
    // fills that area and is clipped. The stored rule also tells loadContentWithPromo that the
    // setup has been done.
    m_promoImageViewHeightConstraint = LayoutConstraint::constraintWithItem(m_promoImageView, LayoutAttribute::Height, LayoutRelation::Equal,
        m_promoImageView, LayoutAttribute::Width, kImageRatio, 0);
    m_promoImageViewHeightConstraint->setPriority(999);
    card->addConstraint(m_promoImageViewHeightConstraint);
}

// Reads the promotion at the time of the call, so a logo arriving later is joined to the title the
// card shows by then.
std::string QMFeedItemPromoTableViewCell::currentTitle() const
{
    return m_promo ? CRVNHomeHeroInfoTitleView::uppercased(m_promo->title()) : std::string();
}

void QMFeedItemPromoTableViewCell::loadContentWithPromo(const std::shared_ptr<QMPromo>& promo)
{
    if (!m_promoImageViewHeightConstraint)
        setupConstraints();
    // The promotion and the logo URL are stored before anything else, since currentTitle,
    // setupSponsorLogo and loadVisualAssets read them. A null promotion empties the texts.
    m_promo = promo;
    m_sponsorImageURL = promo ? promo->logo_url() : std::nullopt;
    // The title without a logo, which stays if no logo comes. Setting it here also removes the
    // logo of an earlier promotion.
    m_titleLabel->setText(currentTitle());
    m_promoButton->updateContentWithText(promo ? promo->action_text() : std::string());
    gfx::ParagraphStyle style;
    style.lineSpacing = kDescriptionLineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    m_descriptionLabel->setAttributedText(gfx::AttributedString(promo ? promo->_description() : std::string(), attributes));
    setupSponsorLogo();
    loadVisualAssets();
    setNeedsLayout();
}

void QMFeedItemPromoTableViewCell::setupSponsorLogo()
{
    std::weak_ptr<QMFeedItemPromoTableViewCell> weakCell = std::static_pointer_cast<QMFeedItemPromoTableViewCell>(shared_from_this());
    // A copy of the URL travels with the request, to be compared with the card's URL of that later
    // moment.
    const std::optional<fnd::URL> requested = m_sponsorImageURL;
    crvn_image_view::useCachedImage(m_sponsorImageView, requested, [weakCell, requested](const std::shared_ptr<gfx::Image>& logo) {
        // Posting puts the change on the main queue, and a logo already in the cache is still
        // handled after loadContentWithPromo has finished.
        fnd::RunLoop::main().post([weakCell, requested, logo] {
            if (auto cell = weakCell.lock())
                cell->showSponsorLogo(logo, requested);
        });
    });
}

// A missing URL is turned away explicitly, as two empty optionals would compare equal. Two
// promotions with the same logo URL both pass, which is fine because the title is read anew.
void QMFeedItemPromoTableViewCell::showSponsorLogo(const std::shared_ptr<gfx::Image>& logo, const std::optional<fnd::URL>& requestedURL)
{
    // A card reused since the logo was asked for shows another promotion: the logo is not its own.
    if (!logo || !requestedURL || requestedURL != m_sponsorImageURL)
        return;
    // A logo without width or height is dropped before the division below.
    const gfx::Size size = logo->size();
    if (size.width <= 0 || size.height <= 0)
        return;
    gfx::TextAttachment attachment;
    attachment.image = logo;
    attachment.y = kLogoBaselineOffset;
    attachment.height = kLogoHeight;
    // Scales the logo to a fixed height and keeps its proportions: one of 200 by 50 becomes four
    // times as wide as kLogoHeight.
    attachment.width = kLogoHeight * (size.width / size.height);
    gfx::AttributedString title = gfx::AttributedString::attributedStringWithAttachment(attachment);
    // The blanks keep the logo and the title apart within the same line of text.
    title.append("   " + currentTitle());
    m_titleLabel->setAttributedText(title);
    setNeedsLayout();
}

void QMFeedItemPromoTableViewCell::loadVisualAssets()
{
    ui::setImageWithURL(m_promoImageView, m_promo ? m_promo->image_url() : std::nullopt);
}

void QMFeedItemPromoTableViewCell::didSelectFeed()
{
    if (!m_promo)
        return;
    // An external address wins over a deep link. The method returns even when the address is
    // refused, so the deep link is not a fallback for it.
    if (const auto& external = m_promo->external_url()) {
        openFeedLink(delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::CellRequestedToOpenUrl), *external);
        return;
    }
    if (const auto& deepLink = m_promo->deep_link()) {
        if (auto delegate = delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::CellRequestedToHandleDeepLinking))
            delegate->cellRequestedToHandleDeepLinking(*deepLink);
    }
}

void QMFeedItemPromoTableViewCell::layoutSubviews()
{
    QMFeedItemTableViewCell::layoutSubviews();
    // The title and the description both take several lines, so both need their width before their
    // heights are right.
    if (wrapLabelsAtTheirWidths({ m_titleLabel.get(), m_descriptionLabel.get() }))
        layoutIfNeeded();
}

void QMFeedItemPromoTableViewCell::prepareForReuse()
{
    // The base drops a selection still waiting for its timer: it would report the new promotion.
    QMFeedItemTableViewCell::prepareForReuse();
    m_promo = nullptr;
    // With no URL stored, a logo still on its way fails the check in showSponsorLogo and cannot
    // appear in the emptied title.
    m_sponsorImageURL = std::nullopt;
    m_titleLabel->setText("");
    m_promoButton->updateContentWithText("");
    m_descriptionLabel->setAttributedText(gfx::AttributedString(""));
    m_sponsorImageView->setImage(nullptr);
    m_promoImageView->setImage(nullptr);
}
