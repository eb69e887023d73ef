/*
 * Shows one line of text in a clear, unhighlighted table row, with the label inset equally at both
 * sides and as tall as the row.
 */
#include "home/RecentSearchStringTableViewCell.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "util/CRVNAppFonts.h"

#include <algorithm>

RecentSearchStringTableViewCell::RecentSearchStringTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(gfx::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    m_stringLabel = ui::Label::create();
    m_stringLabel->setTextColor(gfx::Color::rgb255(232, 234, 236));
    m_stringLabel->setBackgroundColor(gfx::Color::clear());
    // If the font cannot be found the label keeps its default one.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, kFontSize))
        m_stringLabel->setFont(*font);
    contentView()->addSubview(m_stringLabel);
}

void RecentSearchStringTableViewCell::setupCellWithString(const std::string& text) { m_stringLabel->setText(text); }

void RecentSearchStringTableViewCell::layoutSubviews()
{
    // The base class goes first because it may place the content view, whose bounds are read next.
    ui::TableViewCell::layoutSubviews();
    const auto area = contentView()->bounds();
    // A row 320 wide gives a label 288 wide; one narrower than 32 gives 0, not a negative width.
    m_stringLabel->setFrame({ kSideInset, 0, std::max(0.0, area.width() - 2 * kSideInset), area.height() });
}
