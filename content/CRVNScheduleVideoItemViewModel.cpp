/*
 * Presents one schedule entry as the values of a row. The constructor takes a copy of the entry
 * and a weak reference to the catalogue content; the getters read from the copy, and type() alone
 * depends on whether the content still exists. A row made without an entry answers nothing from
 * its getters.
 */
#include "content/CRVNScheduleVideoItemViewModel.h"

#include "content/CRVNScheduleShowItem.h"
#include "content/CRVNScheduleVideoItem.h"
#include "content/QMContent.h"

// Because of the copy, later changes to the caller's entry do not reach the row.
CRVNScheduleVideoItemViewModel::CRVNScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItem>& videoItem, const std::shared_ptr<QMContent>& content)
    : m_videoItem(videoItem ? videoItem->copy() : nullptr)
    , m_content(content)
{
}

std::optional<std::string> CRVNScheduleVideoItemViewModel::showId() const
{
    // The entry and its show can each be missing, so both are tested before the show is read.
    if (!m_videoItem || !m_videoItem->show())
        return std::nullopt;
    return m_videoItem->show()->_id();
}

std::optional<std::string> CRVNScheduleVideoItemViewModel::showName() const
{
    if (!m_videoItem || !m_videoItem->show())
        return std::nullopt;
    return m_videoItem->show()->name();
}

std::optional<std::string> CRVNScheduleVideoItemViewModel::videoTitle() const
{
    return m_videoItem ? m_videoItem->title() : std::nullopt;
}

std::optional<std::string> CRVNScheduleVideoItemViewModel::tvRating() const
{
    return m_videoItem ? m_videoItem->tvrating() : std::nullopt;
}

std::optional<fnd::Date> CRVNScheduleVideoItemViewModel::availDate() const
{
    // The parsed date is given, not the text, so a start that did not match the schedule's format
    // comes out as nothing.
    return m_videoItem ? m_videoItem->availdateFormated() : std::nullopt;
}

std::optional<std::string> CRVNScheduleVideoItemViewModel::videoDescription() const
{
    return m_videoItem ? m_videoItem->desc() : std::nullopt;
}

std::optional<std::string> CRVNScheduleVideoItemViewModel::videoId() const
{
    return m_videoItem ? m_videoItem->_id() : std::nullopt;
}

CRVNScheduleItemType CRVNScheduleVideoItemViewModel::type() const
{
    // The locked pointer keeps the content alive until the switch is done, even if its owner
    // releases it meanwhile.
    auto content = m_content.lock();
    if (!content)
        return CRVNScheduleItemType::Other;
    switch (content->contentType()) {
    case QMContentType::Movie:
        return CRVNScheduleItemType::Movie;
    case QMContentType::Show:
        return CRVNScheduleItemType::Show;
    default:
        return CRVNScheduleItemType::Other;
    }
}
