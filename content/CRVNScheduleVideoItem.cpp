/*
 * Fills a schedule entry from parsed properties and copies it. The setters do more than store:
 * setAvaildate derives the start date from the text and setShow takes its own copy of the show.
 * copyFieldsTo goes through the same setters, so a copy shares no show object with its source.
 */
#include "content/CRVNScheduleVideoItem.h"

#include "content/CRVNScheduleShowItem.h"
#include "platform/foundation/DateFormatter.h"

namespace {

std::optional<fnd::Date> scheduleDate(std::string_view text)
{
    // Made once and reused; the schedule is read on the main thread.
    static const fnd::DateFormatter formatter = [] {
        fnd::DateFormatter made { std::string(kCRVNScheduleDateFormat) };
        // The fixed locale keeps the English day and month names readable whatever language the
        // device is set to.
        made.setLocaleIdentifier("en_US_POSIX");
        return made;
    }();
    // The offset in the text fixes the instant: 21:00:00 -0400 is 01:00 UTC on the next day.
    return formatter.dateFromString(text);
}

} // namespace

CRVNScheduleVideoItem::CRVNScheduleVideoItem() = default;
CRVNScheduleVideoItem::~CRVNScheduleVideoItem() = default;

const QMReflectedClass& CRVNScheduleVideoItem::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNScheduleVideoItem>("CRVNScheduleVideoItem", &CRVNScheduleBaseItem::reflection())
        .property("title", &CRVNScheduleVideoItem::setTitle)
        .property("desc", &CRVNScheduleVideoItem::setDesc)
        .property("availdate", &CRVNScheduleVideoItem::setAvaildate)
        .property("availdateFormated", &CRVNScheduleVideoItem::setAvaildateFormated)
        .property("tvrating", &CRVNScheduleVideoItem::setTvrating)
        .property("show", &CRVNScheduleVideoItem::setShow);
    return description;
}

void CRVNScheduleVideoItem::setAvaildate(std::optional<std::string> value)
{
    m_availdate = std::move(value);
    // A text that could not be read leaves the date empty, so the next text set is tried again.
    if (!m_availdateFormated && m_availdate)
        m_availdateFormated = scheduleDate(*m_availdate);
}

void CRVNScheduleVideoItem::setShow(std::shared_ptr<CRVNScheduleShowItem> value)
{
    m_show = value ? value->copy() : nullptr;
}

void CRVNScheduleVideoItem::copyFieldsTo(CRVNScheduleBaseItem& copy) const
{
    CRVNScheduleBaseItem::copyFieldsTo(copy);
    auto& item = static_cast<CRVNScheduleVideoItem&>(copy);
    item.setTitle(m_title);
    item.setDesc(m_desc);
    // The new object has no date yet, so this call reads one from the text.
    item.setAvaildate(m_availdate);
    item.setTvrating(m_tvrating);
    item.setShow(m_show);
}
