// A show of the catalogue: its seasons with their episodes, access level, genre, short-form videos and
// promoted video, besides the fields every content item has.
#pragma once

#include "content/QMContent.h"

#include <cstdint>
#include <optional>

class QMShow : public QMContent {
public:
    QMShow() = default;
    explicit QMShow(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    // Every episode of every season, seasons and episodes in reply order.
    std::vector<std::shared_ptr<QMVideo>> filteredEpisodesArray() const;
    int32_t numberOfEpisodes() const;
    // Episodes whose access level is "1".
    int32_t lockedEpisodes() const;

    // The show's id in the video platform and the schedule.
    const std::string& partner_api_id() const { return m_partner_api_id; }
    void setPartner_api_id(std::string value) { m_partner_api_id = std::move(value); }
    const std::vector<std::shared_ptr<QMSeason>>& seasons() const { return m_seasons; }
    void setSeasons(std::vector<std::shared_ptr<QMSeason>> value) { m_seasons = std::move(value); }
    // "1" means locked behind TV-provider sign-in.
    const std::string& accessLevel() const { return m_accessLevel; }
    void setAccessLevel(std::string value) { m_accessLevel = std::move(value); }
    const std::string& genre() const { return m_genre; }
    void setGenre(std::string value) { m_genre = std::move(value); }
    // Present only when the reply's "shortform" is an object.
    const std::optional<std::vector<std::shared_ptr<QMVideo>>>& shortformVideos() const { return m_shortformVideos; }
    void setShortformVideos(std::optional<std::vector<std::shared_ptr<QMVideo>>> value) { m_shortformVideos = std::move(value); }
    const std::shared_ptr<QMVideo>& promoted_video() const { return m_promoted_video; }
    void setPromoted_video(std::shared_ptr<QMVideo> value) { m_promoted_video = std::move(value); }

private:
    std::string m_partner_api_id;
    std::vector<std::shared_ptr<QMSeason>> m_seasons;
    std::string m_accessLevel;
    std::string m_genre;
    std::optional<std::vector<std::shared_ptr<QMVideo>>> m_shortformVideos;
    std::shared_ptr<QMVideo> m_promoted_video;
};
