// The box of the feedback form's issue-type field, drawn like a drop-down: a grey one-pixel border
// with rounded corners, the chosen label on the left and a down arrow on the right. Made with
// create(); main thread only.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string_view>

class CRVNFakeDropdownView : public ui::View {
public:
    static constexpr std::string_view kArrowImageName = "ui-icon-arrow-down";
    static constexpr std::string_view kFontName = "FranklinGothicLTPro-Bk";
    static constexpr double kFontSize = 14;
    static constexpr double kCornerRadius = 8;
    static constexpr double kInset = 10; // the label from the left edge, the arrow from the right

    static std::shared_ptr<CRVNFakeDropdownView> create();

    std::string className() const override { return "CRVNFakeDropdownView"; }

    const std::shared_ptr<ui::ImageView>& image() const { return m_image; }
    const std::shared_ptr<ui::Label>& label() const { return m_label; }

    void loadContent();
    void setupConstraints();

private:
    std::shared_ptr<ui::ImageView> m_image;
    std::shared_ptr<ui::Label> m_label;
};
