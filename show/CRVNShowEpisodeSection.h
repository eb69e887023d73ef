// The header that opens a season's run of episodes on the show page's list tab and in the episode
// list: "SEASON 2" centred (2 points above the header's centre), on phones underlined by
// "ShowFeed-Underline" exactly as wide as the text (the underline is hidden on tablets), and a
// separator line on the header's bottom edge, 15 points inside both sides. The tables make it 69
// points tall, frame it to its section and give it their own background colour. Main thread only.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

class CRVNShowEpisodeSection : public ui::View {
public:
    static constexpr const char* kTitleFormat = "SEASON %ld";
    static constexpr const char* kUnderlineImageName = "ShowFeed-Underline";
    static constexpr const char* kSeparatorImageName = "live-player-separator";
    static constexpr double kTitleCenterOffset = 2;
    static constexpr int kUnderlineOffset = -3;
    static constexpr int kSeparatorMargin = 15;

    // initWithSeason: the header of the season with that number.
    static std::shared_ptr<CRVNShowEpisodeSection> create(int64_t season);

    std::string className() const override { return "CRVNShowEpisodeSection"; }

    const std::shared_ptr<ui::Label>& seasonTitle() const { return m_seasonTitle; }
    const std::shared_ptr<ui::ImageView>& underline() const { return m_underline; }
    const std::shared_ptr<ui::ImageView>& separator() const { return m_separator; }

private:
    void loadContentWithSeason(int64_t season);
    void setupConstraints();

    std::shared_ptr<ui::Label> m_seasonTitle;
    std::shared_ptr<ui::ImageView> m_underline;
    std::shared_ptr<ui::ImageView> m_separator;
};
