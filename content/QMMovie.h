// A movie: a video that may name the movies collection it belongs to.
#pragma once

#include "content/QMVideo.h"

class QMMovie : public QMVideo {
public:
    QMMovie() = default;
    explicit QMMovie(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    // Read from "movies_collection"; the search-index loader sets it too.
    const std::shared_ptr<QMCollection>& moviesCollection() const { return m_moviesCollection; }
    void setMoviesCollection(std::shared_ptr<QMCollection> value) { m_moviesCollection = std::move(value); }

private:
    std::shared_ptr<QMCollection> m_moviesCollection;
};
