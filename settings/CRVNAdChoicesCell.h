// The row of the ad-choices item: its title followed, 15 points to the right, by the ad-choices
// icon, with the grey caret at the right. Selected, the title turns the accent colour; otherwise
// it is black. Main thread only.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view kAdChoicesCellIdentifier = "AdChoicesCellID";

class CRVNAdChoicesCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIconImageName = "ad_choices_icon";
    static constexpr double kMargin = 15;

    // initWithStyle:reuseIdentifier:
    CRVNAdChoicesCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "CRVNAdChoicesCell"; }

    const std::shared_ptr<ui::Label>& title() const { return m_title; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return m_iconImageView; }

    void setTitleText(const std::string& text);
    // Colours the title only.
    void setSelected(bool selected, bool animated = false) override;

    void layoutSubviews() override;

private:
    void loadContent();

    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::ImageView> m_iconImageView;
    bool m_loaded = false;
};
