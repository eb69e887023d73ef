/*
 * Builds a news card from one item and turns a tap into a request to open that item's link. The
 * constructor creates the views without attaching them; the first load adds them to the card
 * container together with their rules, and later loads just swap the contents. The item is kept
 * after loading because the tap reads its address from it. Link routing and label wrapping come
 * from helpers shared with the promo card.
 */
#include "feed/QMFeedItemGleamwortTableViewCell.h"

#include "content/QMGleamwortItem.h"
#include "feed/QMFeedItemPromoTableViewCell.h"
#include "home/CRVNHomeHeroInfoTitleView.h"
#include "platform/foundation/Format.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <algorithm>

QMFeedItemGleamwortTableViewCell::QMFeedItemGleamwortTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), 0)
{
    setupView();
}

void QMFeedItemGleamwortTableViewCell::setupView()
{
    m_thumbnailImageView = ui::ImageView::create();
    m_thumbnailImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_thumbnailImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_thumbnailImageView->setClipsToBounds(true);

    m_contentTypeLabel = ui::Label::create();
    m_contentTypeLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A font that cannot be found leaves the label with the font it already has.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 13))
        m_contentTypeLabel->setFont(*font);
    m_contentTypeLabel->setTextColor(gfx::Color::rgb255(9, 183, 194));
    m_contentTypeLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_contentTypeLabel->setNumberOfLines(1);

    m_titleLabel = ui::Label::create();
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 13))
        m_titleLabel->setFont(*font);
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);
}

// Runs once, from the first load: the flag set here keeps later loads from adding the views and
// rules a second time. The views join the card before the rules that tie them to it.
void QMFeedItemGleamwortTableViewCell::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    m_constraintsSet = true;
    const auto card = cellContainer();
    card->addSubview(m_thumbnailImageView);
    card->addSubview(m_contentTypeLabel);
    card->addSubview(m_titleLabel);
    card->setClipsToBounds(true);
    const LayoutConstraint::ViewMap views { { "imageView", m_thumbnailImageView }, { "title", m_titleLabel }, { "contentType", m_contentTypeLabel } };
    // The visual format takes its numbers as text, so 7.5 is written out as 7.500000. On a card
    // 320 wide the thumbnail takes 160 and the title gets 320 - 160 - 7.5 - 7.5 = 145.
    const std::string spacing = fnd::format("%f", kSpacing);
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[imageView]-" + spacing + "-[title]-" + spacing + "-|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:[imageView]-" + spacing + "-[contentType]", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat(
        "V:|-" + spacing + "-[contentType]-" + std::to_string(kTitleSpacing) + "-[title]", 0, {}, views));
    card->addConstraint(LayoutConstraint::constraintWithItem(m_thumbnailImageView, LayoutAttribute::Top, LayoutRelation::Equal, card,
        LayoutAttribute::Top, 1, 0));
    auto bottom = LayoutConstraint::constraintWithItem(m_thumbnailImageView, LayoutAttribute::Bottom, LayoutRelation::Equal, card,
        LayoutAttribute::Bottom, 1, 0);
    // Just under required, so that a row height that does not match the thumbnail breaks this rule
    // and not the thumbnail's proportions.
    bottom->setPriority(999);
    card->addConstraint(bottom);
    card->addConstraint(LayoutConstraint::constraintWithItem(m_thumbnailImageView, LayoutAttribute::Width, LayoutRelation::Equal, card,
        LayoutAttribute::Width, kThumbnailWidthRatio, 0));
    // Tied to the thumbnail's own width: 160 wide gives 160 * 0.5625 = 90 high, and the top and
    // bottom rules carry that height over to the card.
    card->addConstraint(LayoutConstraint::constraintWithItem(m_thumbnailImageView, LayoutAttribute::Height, LayoutRelation::Equal,
        m_thumbnailImageView, LayoutAttribute::Width, kThumbnailAspect, 0));
}

// For example, "breaking-news" is first spaced to "breaking news" and then shown as "BREAKING
// NEWS".
std::string QMFeedItemGleamwortTableViewCell::contentTypeText(const std::string& siContentType)
{
    if (siContentType.empty())
        return kDefaultContentType;
    std::string spaced = siContentType;
    std::replace(spaced.begin(), spaced.end(), '-', ' ');
    return CRVNHomeHeroInfoTitleView::uppercased(spaced);
}

// A null item is accepted: it clears the title, asks for no thumbnail and shows the default
// content type.
void QMFeedItemGleamwortTableViewCell::loadContentWithGleamwortItem(const std::shared_ptr<QMGleamwortItem>& item)
{
    if (!m_constraintsSet)
        setupConstraints();
    m_gleamwortItem = item;
    crvn_image_view::useCachedImage(m_thumbnailImageView, item ? item->thumbnailImageUrl() : std::nullopt);
    m_titleLabel->setText(item ? item->title() : std::string());
    m_contentTypeLabel->setText(contentTypeText(item ? item->siContentType() : std::string()));
    cellContainer()->layoutIfNeeded();
}

void QMFeedItemGleamwortTableViewCell::didSelectFeed()
{
    if (!m_gleamwortItem || !m_gleamwortItem->embedUrl())
        return;
    openFeedLink(delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::CellRequestedToOpenUrl), *m_gleamwortItem->embedUrl());
}

void QMFeedItemGleamwortTableViewCell::layoutSubviews()
{
    // The base pass gives the title its width; a second pass follows only when that width is new,
    // because the title's line breaks then change.
    QMFeedItemTableViewCell::layoutSubviews();
    if (wrapLabelsAtTheirWidths({ m_titleLabel.get() }))
        layoutIfNeeded();
}

void QMFeedItemGleamwortTableViewCell::prepareForReuse()
{
    QMFeedItemTableViewCell::prepareForReuse();
    m_thumbnailImageView->setImage(nullptr);
    m_titleLabel->setText("");
}
