// A row of the search screen's recent searches (or its "Clear recent searches" row): one line of
// text, 16 points in from either side. No selection highlight.
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

class RecentSearchStringTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kSideInset = 16;
    static constexpr double kFontSize = 16;

    RecentSearchStringTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "RecentSearchStringTableViewCell"; }

    const std::shared_ptr<ui::Label>& stringLabel() const { return m_stringLabel; }
    void setupCellWithString(const std::string& text);

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_stringLabel;
};
