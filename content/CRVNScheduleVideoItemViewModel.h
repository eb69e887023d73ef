// One row of the schedule: a copy of a schedule entry joined with the catalogue show or movie of its
// show, which the content store owns (held weakly: the row answers no content once it is released).
#pragma once

#include "content/QMForward.h"
#include "platform/foundation/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CRVNScheduleVideoItem;

enum class CRVNScheduleItemType : int64_t {
    Movie = 1,
    Show = 2,
    Other = 3,
};

class CRVNScheduleVideoItemViewModel {
public:
    CRVNScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItem>& videoItem, const std::shared_ptr<QMContent>& content);

    // A copy of the entry given; nothing when none was.
    const std::shared_ptr<CRVNScheduleVideoItem>& videoItem() const { return m_videoItem; }
    std::shared_ptr<QMContent> content() const { return m_content.lock(); }

    // Read from the entry; nothing where the entry (or its show) has none.
    std::optional<std::string> showId() const;
    std::optional<std::string> showName() const;
    std::optional<std::string> videoTitle() const;
    std::optional<std::string> tvRating() const;
    std::optional<fnd::Date> availDate() const;
    std::optional<std::string> videoDescription() const;
    std::optional<std::string> videoId() const;
    // Movie for a movie, Show for a show, Other for any other content and without content.
    CRVNScheduleItemType type() const;

private:
    std::shared_ptr<CRVNScheduleVideoItem> m_videoItem;
    std::weak_ptr<QMContent> m_content;
};
