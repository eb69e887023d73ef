// The overlay's title: a centred white label ("AvenirLTPro-Black", 19 pt on every device) with an
// underline image below it, as wide as the text. The view hugs its label: its width is the text's.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class CRVNModalTitleView : public ui::View {
public:
    static constexpr double kFontSize = 19;

    // initWithText:andImage:
    static std::shared_ptr<CRVNModalTitleView> create(const std::string& text, std::shared_ptr<gfx::Image> image);

    std::string className() const override { return "CRVNModalTitleView"; }

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::ImageView>& underlineImage() const { return m_underlineImage; }

    void setupConstraints();
    void layoutSubviews() override;

    CRVNModalTitleView();

private:
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::ImageView> m_underlineImage;
};
