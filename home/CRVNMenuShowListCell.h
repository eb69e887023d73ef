// A show row of an open menu category: the show's name in upper case, white, "AvenirLTPro-Black" 16,
// 35 points in from either side, its bottom 14.5 points above the row's bottom (so a taller first
// row leaves more room above its title). No selection highlight; separators inset 35 on both sides.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

inline constexpr std::string_view MenuShowListCellID = "MenuShowListCellID";

class CRVNMenuShowListCell : public ui::TableViewCell {
public:
    static constexpr double kTitleFontSize = 16;
    static constexpr double kSideInset = 35;
    static constexpr double kTitleBottom = 14.5;

    CRVNMenuShowListCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "CRVNMenuShowListCell"; }

    const std::shared_ptr<ui::Label>& showTitle() const { return m_showTitle; }
    // Shown in upper case.
    void setShowTitleText(const std::string& text);

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_showTitle;
};
