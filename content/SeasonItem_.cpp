/*
 * Builds a shared season item and moves the passed episode list into it.
 */
#include "content/SeasonItem_.h"

std::shared_ptr<SeasonItem_> SeasonItem_::initWithSeason(int32_t season, std::vector<std::shared_ptr<QMVideo>> episodes)
{
    auto item = std::make_shared<SeasonItem_>();
    item->m_season = season;
    item->m_episodes = std::move(episodes);
    return item;
}
