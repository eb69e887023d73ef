// One question and its answer on the answers screen: a container inset 30 points left and right
// holding the question ("FranklinGothicLTPro-Bk" 22, line spacing 8) 30 points below its top and the
// answer (the same font at 14) 20 points below the question and 30 above the bottom, both on as
// many lines as they need. The row is as high as the two texts. Main thread only.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

class CRVNSettingsFAQListCellView : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "kSettingsFaqListCellViewIdentifies";
    static constexpr double kSideInset = 30;
    static constexpr double kTopInset = 30;
    static constexpr double kGap = 20;
    static constexpr double kBottomInset = 30;
    static constexpr double kLineSpacing = 8;

    CRVNSettingsFAQListCellView(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "CRVNSettingsFAQListCellView"; }

    const std::shared_ptr<ui::View>& container() const { return m_container; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return m_descriptionLabel; }

    void setTitleString(const std::string& title, const std::string& description);

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;

private:
    void loadContent();

    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_descriptionLabel;
    bool m_loaded = false;
};
