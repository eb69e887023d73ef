/*
 * Stacks the poster, its backing, a fade layer, a flare and the phone's tune-in text, and lays
 * them out differently for phones and tablets. Creation builds the views and fixes the device
 * kind; constraints follow once the hero has a superview, and the poster is requested when its
 * view has a size. On tablets each layout pass clips the poster and its backing again. The alpha
 * setters can be used at any time after the views are built.
 */
#include "show/CRVNShowHeroView.h"

#include "content/QMContent.h"
#include "content/QMVisualAsset.h"
#include "home/CRVNEffectFactory.h"
#include "home/CRVNEffectImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ShapeLayer.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNTextCase.h"
#include "util/CRVNViewAdditions.h"
#include "util/ImageView+CRVNDownloadManager.h"

namespace {

// Null content gives an empty text, so the label can be filled without a check.
std::string heroTuneInText(const std::shared_ptr<QMContent>& content)
{
    return content ? upperCasedString(content->tuneIn()) : std::string();
}

} // namespace

std::shared_ptr<CRVNShowHeroView> CRVNShowHeroView::create(std::shared_ptr<QMContent> content)
{
    auto hero = std::make_shared<CRVNShowHeroView>();
    hero->loadContentWithContent(std::move(content));
    return hero;
}

void CRVNShowHeroView::loadContentWithContent(std::shared_ptr<QMContent> content)
{
    // Replacing the content later through setContent changes this pointer alone; the text and the
    // poster follow only after reloadTuneInText and loadWhenSizesAvailable.
    m_content = std::move(content);
    // Kept once so that later methods agree with the views built here, such as the label that
    // exists on phones alone.
    m_tablet = isIPadDevice();

    m_blackBackground = ui::View::create();
    m_blackBackground->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_blackBackground->setBackgroundColor(gfx::Color::black());

    m_backgroundImage = ui::ImageView::create();
    m_backgroundImage->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_backgroundImage->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill can draw the picture beyond the view, so the overflow is cut off.
    m_backgroundImage->setClipsToBounds(true);

    m_fadeMaskView = ui::View::create();
    m_fadeMaskView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A clear layer shows nothing at any alpha, so fading darkens the poster on phones only.
    m_fadeMaskView->setBackgroundColor(m_tablet ? gfx::Color::clear() : gfx::Color::black());

    m_flareEffectImageView = std::make_shared<CRVNEffectImageView>();
    m_flareEffectImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Without an effect the view stays in place, empty, and can still be constrained.
    if (auto flare = CRVNEffectFactory::sharedFactory().getEffect(CRVNEffectType::Flare))
        m_flareEffectImageView->loadEffect(*flare);

    if (m_tablet) {
        // The tablet clips the backing and the poster on every layout (layoutSubviews).
        m_blackBackground->layer().setMask(ui::ShapeLayer::layer());
        m_backgroundImage->layer().setMask(ui::ShapeLayer::layer());
    }

    // The order of adding is the stacking order, back to front: backing, poster, fade, flare, then
    // the text.
    addSubview(m_blackBackground);
    addSubview(m_backgroundImage);
    addSubview(m_fadeMaskView);
    addSubview(m_flareEffectImageView);

    if (!m_tablet) {
        m_tuneInLabel = ui::Label::create();
        m_tuneInLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_tuneInLabel->setTextAlignment(gfx::TextAlignment::Center);
        if (auto font = CRVNAppFonts::showHeroTuneInText())
            m_tuneInLabel->setFont(*font);
        m_tuneInLabel->setTextColor(gfx::Color::whiteColor());
        // The drop shadow falls outside the label's bounds and would be cut off by clipping.
        m_tuneInLabel->setClipsToBounds(false);
        setupDropShadow(m_tuneInLabel->layer());
        m_tuneInLabel->setText(heroTuneInText(m_content));
        addSubview(m_tuneInLabel);
    }
}

void CRVNShowHeroView::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    // The holder receives the constraint, so it must be an ancestor of both views or one of them.
    // The tablet's top pin therefore goes on the superview.
    auto pin = [](ui::View& holder, const std::shared_ptr<ui::View>& view, Attribute attribute, const std::shared_ptr<ui::View>& other,
                   Attribute otherAttribute, double multiplier, double constant) {
        holder.addConstraint(ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, multiplier, constant));
    };
    // Pins a view to all four edges of the hero: the key "image" yields "V:|[image]|" and
    // "H:|[image]|".
    auto fill = [this](const std::string& key, const std::shared_ptr<ui::View>& view) {
        for (const char* axis : { "V:|[", "H:|[" })
            addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(std::string(axis) + key + "]|", 0, {}, { { key, view } }));
    };

    if (m_tablet) {
        // A square poster as wide as the hero, hanging from the top of the page.
        if (auto superview = this->superview())
            pin(*superview, m_backgroundImage, Attribute::Top, superview, Attribute::Top, 1, 0);
        // The height follows the poster's own width and not the hero's height: a hero 768 points
        // wide gets a poster of 768 by 768, however tall the hero is.
        pin(*this, m_backgroundImage, Attribute::Width, self, Attribute::Width, 1, 0);
        pin(*this, m_backgroundImage, Attribute::Height, m_backgroundImage, Attribute::Width, 1, 0);
        pin(*this, m_backgroundImage, Attribute::CenterX, self, Attribute::CenterX, 1, 0);
    } else {
        fill("image", m_backgroundImage);
    }
    // The backing and the fade follow the poster's edges instead of the hero's, so they cover it
    // exactly in both layouts.
    for (const auto& view : { m_blackBackground, m_fadeMaskView }) {
        for (Attribute edge : { Attribute::Top, Attribute::Left, Attribute::Right, Attribute::Bottom })
            pin(*this, view, edge, m_backgroundImage, edge, 1, 0);
    }
    fill("flareEffectImageView", m_flareEffectImageView);

    if (m_tuneInLabel) {
        pin(*this, m_tuneInLabel, Attribute::CenterX, self, Attribute::CenterX, 1, 0);
        // A hero 320 points wide gives the label 288 points.
        pin(*this, m_tuneInLabel, Attribute::Width, self, Attribute::Width, kTuneInWidthRatio, 0);
        pin(*this, m_tuneInLabel, Attribute::Bottom, self, Attribute::Bottom, 1, -kTuneInBottomMargin);
    }
}

void CRVNShowHeroView::layoutSubviews()
{
    // The base layout goes first, so the frames read below belong to this pass.
    ui::View::layoutSubviews();
    if (!m_tablet)
        return;
    // The hero's width by the poster's height. One size serves both views because the backing is
    // pinned to the poster's edges.
    const gfx::Size visible { frame().width(), m_backgroundImage->frame().height() };
    clipContentRelativeToCenterWithSize(*m_backgroundImage, visible);
    clipContentRelativeToCenterWithSize(*m_blackBackground, visible);
}

void CRVNShowHeroView::loadWhenSizesAvailable()
{
    std::shared_ptr<QMVisualAsset> asset;
    if (m_content)
        asset = m_tablet ? m_content->poster_tablet() : m_content->poster_phone();
    std::optional<fnd::URL> url;
    // The frame size chooses the asset's URL, so calling this before layout would ask with an
    // empty or outdated size.
    if (asset)
        url = asset->assetURLForContainerSize(m_backgroundImage->frame().size);
    // Clearing the image keeps a previous content's poster from staying on screen.
    if (!url) {
        m_backgroundImage->setImage(nullptr);
        return;
    }
    crvn_image_view::useCachedImage(m_backgroundImage, url);
}

void CRVNShowHeroView::reloadTuneInText()
{
    if (m_tuneInLabel)
        m_tuneInLabel->setText(heroTuneInText(m_content));
}

void CRVNShowHeroView::setFadeMaskViewAlphaPercentage(float percentage)
{
    // Despite the name the value is used directly as alpha, so it runs from 0 to 1 and half faded
    // is 0.5, not 50.
    m_fadeMaskViewAlphaPercentage = percentage;
    m_fadeMaskView->setAlpha(percentage);
}

void CRVNShowHeroView::setTuneInAlphaPercentage(float percentage)
{
    // Stored on tablets too, where there is no label to change, so the getter still returns the
    // last value set.
    m_tuneInAlphaPercentage = percentage;
    if (m_tuneInLabel)
        m_tuneInLabel->setAlpha(percentage);
}
