// One season of a show: its number, the announced episode count and its episodes. Not a content item.
#pragma once

#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class QMSeason {
public:
    QMSeason() = default;
    explicit QMSeason(const nlohmann::json& dictionary);

    int64_t num() const { return m_num; }
    void setNum(int64_t value) { m_num = value; }
    int64_t episodes_count() const { return m_episodes_count; }
    void setEpisodes_count(int64_t value) { m_episodes_count = value; }
    const std::vector<std::shared_ptr<QMVideo>>& episodes() const { return m_episodes; }
    void setEpisodes(std::vector<std::shared_ptr<QMVideo>> value) { m_episodes = std::move(value); }

private:
    int64_t m_num = 0;
    int64_t m_episodes_count = 0;
    std::vector<std::shared_ptr<QMVideo>> m_episodes;
};
