// The violator line of a video card: one centred white label ("LANTERN BAY - S2E5") that fills the
// view. Made with create() and owned by std::shared_ptr.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class QMFeedItemVideoViolatorView : public ui::View {
public:
    static std::shared_ptr<QMFeedItemVideoViolatorView> create(const std::string& text = {});

    std::string className() const override { return "QMFeedItemVideoViolatorView"; }

    void updateViewDataWithViolatorText(const std::string& text);
    void loadContentWithText(const std::string& text) { updateViewDataWithViolatorText(text); }
    std::string violatorText() const;

    const std::shared_ptr<ui::Label>& violatorLabel() const { return m_violatorLabel; }
    // An optional underline: every layout pass gives it the label's x and width, keeping its own y
    // and height.
    const std::shared_ptr<ui::ImageView>& underlineImage() const { return m_underlineImage; }
    void setUnderlineImage(std::shared_ptr<ui::ImageView> image) { m_underlineImage = std::move(image); }

    void layoutSubviews() override;

private:
    void setupView();

    std::shared_ptr<ui::Label> m_violatorLabel;
    std::shared_ptr<ui::ImageView> m_underlineImage;
};
