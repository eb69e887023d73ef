// A season group that the show pages' episode list builds: a season number and its episodes.
#pragma once

#include "content/QMForward.h"

#include <cstdint>
#include <memory>
#include <vector>

class SeasonItem_ {
public:
    static std::shared_ptr<SeasonItem_> initWithSeason(int32_t season, std::vector<std::shared_ptr<QMVideo>> episodes);

    int32_t season() const { return m_season; }
    void setSeason(int32_t value) { m_season = value; }
    const std::vector<std::shared_ptr<QMVideo>>& episodes() const { return m_episodes; }
    void setEpisodes(std::vector<std::shared_ptr<QMVideo>> value) { m_episodes = std::move(value); }

private:
    int32_t m_season = 0;
    std::vector<std::shared_ptr<QMVideo>> m_episodes;
};
