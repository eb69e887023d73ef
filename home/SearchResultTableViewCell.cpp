/*
 * Draws one search result as artwork with a kind, a title and a detail line beside it. The
 * constructor creates the views, setupCellWithContent fills them and layoutSubviews places them.
 * Because cells are reused, each setup writes all three texts and requests the artwork anew, and
 * prepareForReuse drops the old image. The title's look passes from one text to the next through
 * the label itself, with m_designedTitleAttributes as the fallback.
 */
#include "home/SearchResultTableViewCell.h"

#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "util/CRVNAppFonts.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <algorithm>

namespace {

// Gives the row's labels their common base; if the face cannot be found, the label keeps its
// default font.
std::shared_ptr<ui::Label> resultLabel(std::string_view face, double size, gfx::Color color)
{
    auto label = ui::Label::create();
    label->setBackgroundColor(gfx::Color::clear());
    label->setTextColor(color);
    if (auto font = gfx::Font::fontWithName(face, size))
        label->setFont(*font);
    return label;
}

} // namespace

SearchResultTableViewCell::SearchResultTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    setBackgroundColor(gfx::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    m_thumbnailImageView = ui::ImageView::create();
    m_thumbnailImageView->setBackgroundColor(gfx::Color::rgb255(40, 41, 42));
    m_thumbnailImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_thumbnailImageView->setClipsToBounds(true);
    m_typeLabel = resultLabel(CRVNAppFonts::kAvenirLTProBlack, 11, gfx::Color::rgb255(0, 178, 169));
    m_subtextLabel = resultLabel(CRVNAppFonts::kAvenirLTProBook, 12, gfx::Color::rgb255(130, 131, 132));

    // The title's look is designed here, on the label's own text, and every title takes it over.
    m_titleLabel = resultLabel(CRVNAppFonts::kAvenirLTProHeavy, 16, gfx::Color::whiteColor());
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setLineBreakMode(gfx::LineBreakMode::TruncatingTail);
    m_designedTitleAttributes.foregroundColor = gfx::Color::whiteColor();
    m_designedTitleAttributes.font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, 16);
    m_designedTitleAttributes.kern = 0.3;
    // This text only carries the attributes: the first setup reads them from its first character
    // and replaces the word.
    m_titleLabel->setAttributedText(gfx::AttributedString("Title", m_designedTitleAttributes));

    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_thumbnailImageView, m_typeLabel, m_titleLabel, m_subtextLabel })
        contentView()->addSubview(view);
}

// Accepts null, which leaves a row with blank texts and no artwork.
void SearchResultTableViewCell::setupCellWithContent(const std::shared_ptr<QMContent>& content)
{
    // Both start empty, so content of another kind clears what the previous row wrote into the
    // labels.
    std::string type, subtext;
    if (content && content->contentType() == QMContentType::Movie) {
        type = "MOVIE";
        const auto& movie = static_cast<const QMVideo&>(*content);
        subtext = movie.tvRating() + " | " + movie.formatedDurationString();
    } else if (content && content->contentType() == QMContentType::Show) {
        type = "SHOW";
        // A show with 12 filtered episodes reads "12 EPISODES"; with none the line stays blank.
        const auto episodes = static_cast<const QMShow&>(*content).filteredEpisodesArray().size();
        if (episodes > 0)
            subtext = std::to_string(episodes) + " EPISODES";
    }
    m_typeLabel->setText(type);
    m_subtextLabel->setText(subtext);

    // An empty label has no first character to take the look from: the designed one stands in.
    const auto current = m_titleLabel->attributedText();
    // Must be read before the title is replaced, since the look lives in the old text.
    const auto attributes = current.empty() ? m_designedTitleAttributes : current.attributesAtIndex(0);
    m_titleLabel->setAttributedText(gfx::AttributedString(content ? content->name() : std::string(), attributes));

    const auto& thumbnail = content ? content->thumbnail() : nullptr;
    crvn_image_view::useCachedImage(m_thumbnailImageView, thumbnail ? thumbnail->imageURL() : std::nullopt);
    setNeedsLayout();
}

void SearchResultTableViewCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    // The next row's artwork starts from nothing, also when the previous one is still on its way.
    crvn_image_view::useCachedImage(m_thumbnailImageView, std::nullopt);
    m_thumbnailImageView->setImage(nullptr);
}

void SearchResultTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const auto area = contentView()->bounds();
    m_thumbnailImageView->setFrame({ kThumbnailLeft, kThumbnailTop, kThumbnailWidth, kThumbnailHeight });
    // The text starts at 16 + 144 + 12 = 172. In a content view 375 wide it gets 375 - 172 - 16 =
    // 187 points, and never less than zero.
    const double left = kThumbnailLeft + kThumbnailWidth + kTextGap;
    const double width = std::max(0.0, area.width() - left - kThumbnailLeft);
    // The three lines stay within the artwork's height, 10 to 91, without touching: the kind takes
    // 12 to 26, the title 28 to 72 and the detail 73 to 89.
    m_typeLabel->setFrame({ left, kThumbnailTop + 2, width, 14 });
    m_titleLabel->setFrame({ left, kThumbnailTop + 18, width, 44 });
    m_subtextLabel->setFrame({ left, kThumbnailTop + kThumbnailHeight - 18, width, 16 });
}
