// A result row of the search screen: the artwork on the left (through the image cache), and beside
// it the kind ("MOVIE", "SHOW"), the title and a line of detail: rating and duration for a movie,
// the number of episodes for a show. The title is drawn with the look the row designs for it (the
// attributes of its label's first character), whatever the content. No selection highlight.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}
class QMContent;

class SearchResultTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kThumbnailLeft = 16;
    static constexpr double kThumbnailTop = 10;
    static constexpr double kThumbnailWidth = 144;
    static constexpr double kThumbnailHeight = 81;
    static constexpr double kTextGap = 12;

    SearchResultTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "SearchResultTableViewCell"; }

    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& typeLabel() const { return m_typeLabel; }
    const std::shared_ptr<ui::Label>& subtextLabel() const { return m_subtextLabel; }
    const std::shared_ptr<ui::ImageView>& thumbnailImageView() const { return m_thumbnailImageView; }

    void setupCellWithContent(const std::shared_ptr<QMContent>& content);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_typeLabel;
    std::shared_ptr<ui::Label> m_subtextLabel;
    std::shared_ptr<ui::ImageView> m_thumbnailImageView;
    // The title's designed look, for a title label left without text (an item without a name).
    gfx::TextAttributes m_designedTitleAttributes;
};
