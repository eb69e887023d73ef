// One row of the provider list: the provider's name in black, 15 pt in from the leading edge, on a
// clear background, with no selection highlight.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class CRVNLoginProviderSelectorListCell : public ui::TableViewCell {
public:
    static constexpr double kInset = 15;

    CRVNLoginProviderSelectorListCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "CRVNLoginProviderSelectorListCell"; }

    const std::shared_ptr<ui::Label>& showTitle() const { return m_showTitle; }
    void setTitleText(const std::string& text);

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_showTitle;
};
