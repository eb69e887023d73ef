// The movie row of the show page's list tab and of the browse lists (a collection's titles, a movie's
// collection): the base row with the item's name to the right of the thumbnail, top-aligned with it,
// and the extra-info line 10 points below the name's last line.
#pragma once

#include "show/CRVNShowListVideoCell.h"

class CRVNSagaMovieVideoCell : public CRVNShowListVideoCell {
public:
    static constexpr double kExtraInfoTopGap = 10;

    using CRVNShowListVideoCell::CRVNShowListVideoCell;
    static std::shared_ptr<CRVNSagaMovieVideoCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier)
    {
        return CRVNShowListVideoCell::create<CRVNSagaMovieVideoCell>(style, std::move(reuseIdentifier));
    }

    std::string className() const override { return "CRVNSagaMovieVideoCell"; }

    // The base row's content, then the item's name (empty without one).
    void setContentWithContent(const std::shared_ptr<QMContent>& content);
    void prepareForReuse() override;

    const std::shared_ptr<ui::Label>& title() const { return m_title; }

protected:
    void loadContent() override;
    void setupConstraints() override;

private:
    std::shared_ptr<ui::Label> m_title;
};
