// The day's schedule of the live channel: its entries in reply order.
#pragma once

#include "content/QMReflection.h"

#include <memory>
#include <vector>

class CRVNScheduleVideoItem;

class CRVNScheduleModel : public QMReflectable {
public:
    CRVNScheduleModel();
    ~CRVNScheduleModel() override;

    static const QMReflectedClass& reflection();
    const QMReflectedClass& reflectedClass() const override { return reflection(); }

    // Empty until a schedule fills it.
    const std::vector<std::shared_ptr<CRVNScheduleVideoItem>>& video() const { return m_video; }
    void setVideo(std::vector<std::shared_ptr<CRVNScheduleVideoItem>> value) { m_video = std::move(value); }

private:
    std::vector<std::shared_ptr<CRVNScheduleVideoItem>> m_video;
};
