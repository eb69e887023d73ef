// One entry of the live channel's schedule: a programme with its start, rating and show.
#pragma once

#include "content/CRVNScheduleBaseItem.h"
#include "platform/foundation/Date.h"

#include <optional>
#include <string_view>

class CRVNScheduleShowItem;

// The pattern of the schedule's start times ("Tue, 9 May 2017 21:00:00 -0400"), read in en_US_POSIX.
inline constexpr std::string_view kCRVNScheduleDateFormat = "EE, d LLL yyyy HH:mm:ss Z";

class CRVNScheduleVideoItem : public CRVNScheduleBaseItem {
public:
    CRVNScheduleVideoItem();
    ~CRVNScheduleVideoItem() override;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // The copy sets its start text through setAvaildate, so it reads its own date from it.
    std::shared_ptr<CRVNScheduleVideoItem> copy() const { return std::static_pointer_cast<CRVNScheduleVideoItem>(CRVNScheduleBaseItem::copy()); }

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> value) { m_title = std::move(value); }
    const std::optional<std::string>& desc() const { return m_desc; }
    void setDesc(std::optional<std::string> value) { m_desc = std::move(value); }
    // The start of the programme, as the schedule writes it.
    const std::optional<std::string>& availdate() const { return m_availdate; }
    // Also sets availdateFormated from the text when that has no value yet; a later text leaves a
    // date already set alone.
    void setAvaildate(std::optional<std::string> value);
    // The start read from availdate; nothing when it does not follow kCRVNScheduleDateFormat.
    const std::optional<fnd::Date>& availdateFormated() const { return m_availdateFormated; }
    void setAvaildateFormated(std::optional<fnd::Date> value) { m_availdateFormated = value; }
    const std::optional<std::string>& tvrating() const { return m_tvrating; }
    void setTvrating(std::optional<std::string> value) { m_tvrating = std::move(value); }
    const std::shared_ptr<CRVNScheduleShowItem>& show() const { return m_show; }
    // Stores a copy of the show.
    void setShow(std::shared_ptr<CRVNScheduleShowItem> value);

protected:
    void copyFieldsTo(CRVNScheduleBaseItem& copy) const override;

private:
    std::optional<std::string> m_title;
    std::optional<std::string> m_desc;
    std::optional<std::string> m_availdate;
    std::optional<fnd::Date> m_availdateFormated;
    std::optional<std::string> m_tvrating;
    std::shared_ptr<CRVNScheduleShowItem> m_show;
};
