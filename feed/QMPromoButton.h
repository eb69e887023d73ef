// The call-to-action label of the promo card: a one-line text over a stretched background image,
// as large as the text plus 17 points at each side and 9 above and below. It takes no touches: a
// touch on it is a touch on the card.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class QMPromoButton : public ui::View {
public:
    static constexpr int kVerticalMargin = 9;
    static constexpr int kHorizontalMargin = 17;

    // The label is built once it is owned by a shared_ptr: use create().
    QMPromoButton() = default;
    // A label without a background image and without a text.
    static std::shared_ptr<QMPromoButton> create();
    static std::shared_ptr<QMPromoButton> create(const std::string& text, std::shared_ptr<gfx::Image> image);

    std::string className() const override { return "QMPromoButton"; }

    void loadContentWithText(const std::string& text, std::shared_ptr<gfx::Image> image);
    void updateContentWithText(const std::string& text);

    const std::shared_ptr<ui::Label>& buttonLabel() const { return m_buttonLabel; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return m_backgroundImageView; }
    const std::shared_ptr<gfx::Image>& backgroundImage() const { return m_backgroundImage; }

private:
    void setupView();
    void setupConstraints();

    std::shared_ptr<ui::Label> m_buttonLabel;
    std::shared_ptr<ui::ImageView> m_backgroundImageView;
    std::shared_ptr<gfx::Image> m_backgroundImage;
};
