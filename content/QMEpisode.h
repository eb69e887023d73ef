// An episode entry of a feed or collection: the base fields of the entry, the playable video read from the
// same JSON object (same id), and the show it belongs to when the reply names one.
#pragma once

#include "content/QMContent.h"

class QMEpisode : public QMContent {
public:
    QMEpisode() = default;
    explicit QMEpisode(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    const std::shared_ptr<QMVideo>& video() const { return m_video; }
    void setVideo(std::shared_ptr<QMVideo> value) { m_video = std::move(value); }
    const std::shared_ptr<QMShow>& show() const { return m_show; }
    void setShow(std::shared_ptr<QMShow> value) { m_show = std::move(value); }

private:
    std::shared_ptr<QMVideo> m_video;
    std::shared_ptr<QMShow> m_show;
};
