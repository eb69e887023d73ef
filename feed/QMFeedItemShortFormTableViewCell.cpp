/*
 * Builds a card for one clip: a picture with a play icon over it, and below it a panel with the
 * title and the description. The constructor only makes the views; the first load puts them into
 * the base class's card and adds the constraints, and each load then sets the texts and asks the
 * image cache for the picture. The picture's callback turns the play icon on, and a clip without a
 * picture address turns it off. A tap arrives through the base class's selection timer, and
 * didSelectFeed then hands the held clip's id to the delegate.
 */
#include "feed/QMFeedItemShortFormTableViewCell.h"

#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "home/CRVNHomeHeroInfoTitleView.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNViewAdditions.h"
#include "util/ImageView+CRVNDownloadManager.h"

// The height multiplier of 0 tells the base to add no height constraint, so the card is as high as
// its picture and texts make it.
QMFeedItemShortFormTableViewCell::QMFeedItemShortFormTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : QMFeedItemTableViewCell(style, std::move(reuseIdentifier), 0)
{
    // The views can't be attached yet: cellContainer() puts the card on the cell only once a
    // shared_ptr owns the cell, which is never so inside a constructor.
    setupView();
}

void QMFeedItemShortFormTableViewCell::setupView()
{
    const gfx::Color dark = gfx::Color::rgb255(37, 37, 37);
    m_infoBackgroundView = std::make_shared<ui::View>();
    m_infoBackgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_titleLabel = ui::Label::create();
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_titleLabel->setTextColor(dark);
    m_titleLabel->setNumberOfLines(0);
    // A font that can't be found leaves the label with its default font.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 13))
        m_titleLabel->setFont(*font);

    m_descriptionLabel = ui::Label::create();
    m_descriptionLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_descriptionLabel->setTextAlignment(gfx::TextAlignment::Left);
    m_descriptionLabel->setTextColor(dark);
    m_descriptionLabel->setNumberOfLines(0);
    m_descriptionLabel->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, 12))
        m_descriptionLabel->setFont(*font);

    m_promoImageView = ui::ImageView::create();
    m_promoImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_promoImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_promoImageView->setClipsToBounds(true);

    m_playImageView = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kPlayImageName));
    m_playImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    setupDropShadow(m_playImageView->layer());
    // Hidden through alpha, so the icon keeps its place in the layout and only has to be faded in
    // by the picture's callback.
    m_playImageView->setAlpha(0);
}

// The vertical constraints form one unbroken chain from the card's top to its bottom, and this
// chain gives the card its height. On a card 300 wide the picture is 168.6 high; with a title of
// 16 and a description of 45 the card is 168.6 + 20 + 16 + 10 + 45 + 20 = 279.6 high. Leaving out
// a link would leave the height undetermined.
void QMFeedItemShortFormTableViewCell::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto card = cellContainer();
    // The order of adding is the drawing order: the background must lie behind the labels, and the
    // play icon over the picture.
    card->addSubview(m_infoBackgroundView);
    card->addSubview(m_titleLabel);
    card->addSubview(m_descriptionLabel);
    card->addSubview(m_promoImageView);
    card->addSubview(m_playImageView);
    const LayoutConstraint::ViewMap views { { "item", m_promoImageView }, { "background", m_infoBackgroundView } };
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[item]|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|[item]", 0, {}, views));
    // The height is tied to the picture's own width, so it follows when the card's width changes.
    m_promoImageViewHeightConstraint = LayoutConstraint::constraintWithItem(m_promoImageView, LayoutAttribute::Height, LayoutRelation::Equal,
        m_promoImageView, LayoutAttribute::Width, kImageRatio, 0);
    card->addConstraint(m_promoImageViewHeightConstraint);
    for (auto attribute : { LayoutAttribute::CenterX, LayoutAttribute::CenterY })
        card->addConstraint(LayoutConstraint::constraintWithItem(m_playImageView, attribute, LayoutRelation::Equal, m_promoImageView, attribute, 1, 0));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[background]|", 0, {}, views));
    card->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[item][background]|", 0, {}, views));
    auto pin = [&](const std::shared_ptr<ui::View>& view, LayoutAttribute attribute, const std::shared_ptr<ui::View>& to, LayoutAttribute toAttribute,
                   double constant) {
        card->addConstraint(LayoutConstraint::constraintWithItem(view, attribute, LayoutRelation::Equal, to, toAttribute, 1, constant));
    };
    pin(m_titleLabel, LayoutAttribute::Left, card, LayoutAttribute::Left, kTextInset);
    pin(m_titleLabel, LayoutAttribute::Right, card, LayoutAttribute::Right, -kTextInset);
    pin(m_titleLabel, LayoutAttribute::Top, m_infoBackgroundView, LayoutAttribute::Top, kTextInset);
    pin(m_descriptionLabel, LayoutAttribute::Left, card, LayoutAttribute::Left, kTextInset);
    pin(m_descriptionLabel, LayoutAttribute::Right, m_infoBackgroundView, LayoutAttribute::Right, -kTextInset);
    pin(m_descriptionLabel, LayoutAttribute::Top, m_titleLabel, LayoutAttribute::Bottom, 10);
    pin(m_descriptionLabel, LayoutAttribute::Bottom, card, LayoutAttribute::Bottom, -kTextInset);
}

void QMFeedItemShortFormTableViewCell::loadContentWithSFVideo(const std::shared_ptr<QMVideo>& video)
{
    // The height constraint doubles as the mark that the views are in place. A reused cell skips
    // the setup, which would otherwise add every constraint a second time.
    if (!m_promoImageViewHeightConstraint)
        setupConstraints();
    m_sfvideo = video;
    m_titleLabel->setText(video ? CRVNHomeHeroInfoTitleView::uppercased(video->name()) : std::string());
    gfx::ParagraphStyle style;
    style.lineSpacing = kDescriptionLineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    // The line spacing travels in the paragraph style, so the description has to be set as
    // attributed text.
    m_descriptionLabel->setAttributedText(gfx::AttributedString(video ? video->_description() : std::string(), attributes));
    setNeedsLayout();

    // A missing clip, a missing thumbnail and a thumbnail without an address all end up as no
    // address.
    const std::optional<fnd::URL> url = video && video->thumbnail() ? video->thumbnail()->imageURL() : std::nullopt;
    if (url) {
        // Held weakly, so that a download still running doesn't keep the icon alive once the card
        // is gone.
        std::weak_ptr<ui::ImageView> play = m_playImageView;
        crvn_image_view::useCachedImage(m_promoImageView, url, [play](const std::shared_ptr<gfx::Image>&) {
            if (auto icon = play.lock())
                icon->setAlpha(1);
        });
    } else {
        // Through the cache, so that a picture of the previous clip still on its way is dropped too.
        crvn_image_view::useCachedImage(m_promoImageView, std::nullopt, {});
        // A reused cell may still show the icon from an earlier clip.
        m_playImageView->setAlpha(0);
    }
}

void QMFeedItemShortFormTableViewCell::didSelectFeed()
{
    // Without a delegate that answers this request the tap does nothing; without a clip the id
    // passed is empty.
    if (auto delegate = delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::CellRequestedToPlayVideoWithId))
        delegate->cellRequestedToPlayVideoWithId(m_sfvideo ? m_sfvideo->partner_api_id() : std::string());
}

// The views and their constraints stay in place, so the next load only has to replace the content.
void QMFeedItemShortFormTableViewCell::prepareForReuse()
{
    // The base drops a selection still waiting for its timer: it would report the new clip.
    QMFeedItemTableViewCell::prepareForReuse();
    m_sfvideo = nullptr;
    m_promoImageView->setImage(nullptr);
    m_titleLabel->setText("");
    m_descriptionLabel->setAttributedText(gfx::AttributedString(""));
}
