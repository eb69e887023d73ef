// The hero of the show page: the content's poster over a black backing under a fade layer, a one-shot
// flare over everything and, on phones, the content's tune-in text at the bottom. The hero only
// draws; the page places, scrolls and fades it and plays its flare.
//
// Made with create(content), which builds the views but lays nothing out: the page adds the hero to
// its content view and then sends setupConstraints (on tablets the poster hangs from the top of the
// hero's superview). loadWhenSizesAvailable loads the poster for the poster view's current size.
// Main thread only.
#pragma once

#include "content/QMForward.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>

class CRVNEffectImageView;

class CRVNShowHeroView : public ui::View {
public:
    static constexpr double kTuneInBottomMargin = 15;
    static constexpr double kTuneInWidthRatio = 0.9;

    // initWithContent:
    static std::shared_ptr<CRVNShowHeroView> create(std::shared_ptr<QMContent> content);

    std::string className() const override { return "CRVNShowHeroView"; }

    const std::shared_ptr<QMContent>& content() const { return m_content; }
    void setContent(std::shared_ptr<QMContent> content) { m_content = std::move(content); }

    // Stores the content and builds the views with its tune-in text.
    void loadContentWithContent(std::shared_ptr<QMContent> content);
    void setupConstraints();
    // The tablet poster on a tablet, the phone poster on a phone, at the poster view's frame size;
    // without either, or without a URL, the poster is cleared.
    void loadWhenSizesAvailable();
    // The label's text again from the content's tune-in text, upper-cased.
    void reloadTuneInText();

    // The fade layer's and the tune-in label's alpha: stored and set at once. Until first set the
    // views keep alpha 1 whatever is stored (0 and 1).
    float fadeMaskViewAlphaPercentage() const { return m_fadeMaskViewAlphaPercentage; }
    void setFadeMaskViewAlphaPercentage(float percentage);
    float tuneInAlphaPercentage() const { return m_tuneInAlphaPercentage; }
    void setTuneInAlphaPercentage(float percentage);

    const std::shared_ptr<ui::View>& blackBackground() const { return m_blackBackground; }
    const std::shared_ptr<ui::ImageView>& backgroundImage() const { return m_backgroundImage; }
    const std::shared_ptr<ui::View>& fadeMaskView() const { return m_fadeMaskView; }
    const std::shared_ptr<CRVNEffectImageView>& flareEffectImageView() const { return m_flareEffectImageView; }
    // Shown on phones only; none on tablets.
    const std::shared_ptr<ui::Label>& tuneInLabel() const { return m_tuneInLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<QMContent> m_content;
    std::shared_ptr<ui::View> m_blackBackground;
    std::shared_ptr<ui::ImageView> m_backgroundImage;
    std::shared_ptr<ui::View> m_fadeMaskView;
    std::shared_ptr<CRVNEffectImageView> m_flareEffectImageView;
    std::shared_ptr<ui::Label> m_tuneInLabel;
    float m_fadeMaskViewAlphaPercentage = 0;
    float m_tuneInAlphaPercentage = 1;
    bool m_tablet = false;
};
