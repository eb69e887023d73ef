/*
 * Describes the schedule to the reflective parser: its one property, "video", is bound to
 * setVideo, and the description is built once, on the first call of reflection().
 */
#include "content/CRVNScheduleModel.h"

#include "content/CRVNScheduleVideoItem.h"

CRVNScheduleModel::CRVNScheduleModel() = default;
CRVNScheduleModel::~CRVNScheduleModel() = default;

const QMReflectedClass& CRVNScheduleModel::reflection()
{
    static const QMReflectedClass description = QMReflectedClass::describe<CRVNScheduleModel>("CRVNScheduleModel", nullptr)
        .property("video", &CRVNScheduleModel::setVideo);
    return description;
}
