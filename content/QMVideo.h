// A playable video: an episode's video, a clip, a short-form video, or the body of a movie. Besides the
// base fields it carries the numbers, duration, rating, dates (as the server's text), access level and
// the video platform's id that playback, resume points and deep links use.
//
// A video can be stored in a keyed archive (class name "QMVideo"): the numbers, description, URL,
// duration, texts, access level, ids and the ad-load flag; the genre and the other base fields are not
// archived. Restoring starts from an empty video and sets exactly the archived fields.
#pragma once

#include "content/QMContent.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>

class QMVideo : public QMContent, public fnd::Coding {
public:
    static constexpr std::string_view kArchiveClassName = "QMVideo";

    QMVideo() = default;
    explicit QMVideo(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    // Never null: keys that are absent or of another kind leave their fields empty.
    static std::shared_ptr<QMVideo> initWithCoder(const fnd::KeyedUnarchiver& coder);

    // "2h 5m", " 45m", "1h": the whole hours when there is at least one, then a blank and the whole
    // minutes within the hour when there is at least one; "" below a minute.
    std::string formatedDurationString() const;

    int64_t num() const { return m_num; }
    void setNum(int64_t value) { m_num = value; }
    int64_t season_num() const { return m_season_num; }
    void setSeason_num(int64_t value) { m_season_num = value; }
    const std::optional<fnd::URL>& url() const { return m_url; }
    void setUrl(std::optional<fnd::URL> value) { m_url = std::move(value); }
    // Seconds.
    float duration() const { return m_duration; }
    void setDuration(float value) { m_duration = value; }
    const std::string& tags() const { return m_tags; }
    void setTags(std::string value) { m_tags = std::move(value); }
    const std::string& tvRating() const { return m_tvRating; }
    void setTvRating(std::string value) { m_tvRating = std::move(value); }
    const std::string& availDate() const { return m_availDate; }
    void setAvailDate(std::string value) { m_availDate = std::move(value); }
    const std::string& airDate() const { return m_airDate; }
    void setAirDate(std::string value) { m_airDate = std::move(value); }
    const std::string& expDate() const { return m_expDate; }
    void setExpDate(std::string value) { m_expDate = std::move(value); }
    // "1" means locked behind TV-provider sign-in.
    const std::string& accessLevel() const { return m_accessLevel; }
    void setAccessLevel(std::string value) { m_accessLevel = std::move(value); }
    const std::string& partner_api_id() const { return m_partner_api_id; }
    void setPartner_api_id(std::string value) { m_partner_api_id = std::move(value); }
    // "Movie" marks a movie for the deep-link router.
    const std::string& type_for_feed() const { return m_type_for_feed; }
    void setType_for_feed(std::string value) { m_type_for_feed = std::move(value); }
    const std::string& genre() const { return m_genre; }
    void setGenre(std::string value) { m_genre = std::move(value); }
    const std::string& cbp() const { return m_cbp; }
    void setCbp(std::string value) { m_cbp = std::move(value); }
    // True when the reply does not say otherwise.
    bool fullAdLoad() const { return m_fullAdLoad; }
    void setFullAdLoad(bool value) { m_fullAdLoad = value; }

private:
    int64_t m_num = 0;
    int64_t m_season_num = 0;
    std::optional<fnd::URL> m_url;
    float m_duration = 0;
    std::string m_tags;
    std::string m_tvRating;
    std::string m_availDate;
    std::string m_airDate;
    std::string m_expDate;
    std::string m_accessLevel;
    std::string m_partner_api_id;
    std::string m_type_for_feed;
    std::string m_genre;
    std::string m_cbp;
    bool m_fullAdLoad = false;
};
