// The curated news card of the show page's feeds: a 16:9 thumbnail on the card's left half and,
// beside it, the item's content type in upper case ("NEWS" when it names none) over its title. The
// card is exactly as high as its thumbnail. A tap opens the item's embed address.
#pragma once

#include "feed/QMFeedItemTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class QMGleamwortItem;

class QMFeedItemGleamwortTableViewCell : public QMFeedItemTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "kGleamwortCell";
    static constexpr const char* kDefaultContentType = "NEWS";
    static constexpr double kThumbnailWidthRatio = 0.5;
    static constexpr double kThumbnailAspect = 0.5625;
    static constexpr double kSpacing = 7.5;
    static constexpr int kTitleSpacing = 5;

    QMFeedItemGleamwortTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "QMFeedItemGleamwortTableViewCell"; }

    // The content type line of an item: "NEWS" for an empty type, otherwise the type with its dashes
    // as blanks, in upper case.
    static std::string contentTypeText(const std::string& siContentType);

    void loadContentWithGleamwortItem(const std::shared_ptr<QMGleamwortItem>& item);
    void didSelectFeed() override;
    // The title wraps beside the thumbnail (and is cut off at the card's bottom edge).
    void layoutSubviews() override;
    // Empties the thumbnail and the title; the content type stays until the next item.
    void prepareForReuse() override;

    const std::shared_ptr<QMGleamwortItem>& gleamwortItem() const { return m_gleamwortItem; }
    const std::shared_ptr<ui::ImageView>& thumbnailImageView() const { return m_thumbnailImageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& contentTypeLabel() const { return m_contentTypeLabel; }

private:
    void setupView();
    void setupConstraints();

    std::shared_ptr<QMGleamwortItem> m_gleamwortItem;
    std::shared_ptr<ui::ImageView> m_thumbnailImageView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_contentTypeLabel;
    bool m_constraintsSet = false;
};
