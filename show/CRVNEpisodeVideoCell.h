// The episode row of the show page's list tab and of the browse lists: the base row with the
// episode's number ("3.") and its name to the right of the thumbnail, both top-aligned with it, and
// the extra-info line 10 points below the name's last line.
#pragma once

#include "show/CRVNShowListVideoCell.h"

class CRVNEpisodeVideoCell : public CRVNShowListVideoCell {
public:
    static constexpr double kNumberToNameGap = 5;
    static constexpr double kExtraInfoTopGap = 10;

    using CRVNShowListVideoCell::CRVNShowListVideoCell;
    static std::shared_ptr<CRVNEpisodeVideoCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier)
    {
        return CRVNShowListVideoCell::create<CRVNEpisodeVideoCell>(style, std::move(reuseIdentifier));
    }

    std::string className() const override { return "CRVNEpisodeVideoCell"; }

    // The base row's content, then "%ld." with the number of a video or of an episode's video (empty
    // for other kinds) and the item's name (empty without one).
    void setContentWithContent(const std::shared_ptr<QMContent>& content);
    void prepareForReuse() override;

    // The number the row shows for the item, if it has one.
    static std::string episodeNumberText(const QMContent* content);

    const std::shared_ptr<ui::Label>& episode() const { return m_episode; }
    const std::shared_ptr<ui::Label>& title() const { return m_title; }

protected:
    void loadContent() override;
    void setupConstraints() override;

private:
    std::shared_ptr<ui::Label> m_episode;
    std::shared_ptr<ui::Label> m_title;
};
