/*
 * Keeps the played state of mid-roll breaks in a list the caller owns. takePointToFire finds and
 * retires a point in one step, while indexForSlotAtPosition only looks and leaves retiring to
 * invalidateSlotAtIndex. Retired points stay in the list, so an index holds until placePoints
 * rebuilds it.
 */
#include "playback/CRVNAdMiddlePoint.h"

#include "content/CRVNVideoOnDemandResumeData.h"

#include <cstddef>

void CRVNAdMiddlePoint::placePoints(std::vector<CRVNAdMiddlePoint>& points, const std::vector<double>& times,
    const CRVNVideoOnDemandResumeData* resumeData)
{
    const double resumeTime = resumeData ? resumeData->resumeTime().value_or(0) : 0;
    const bool adWasPlaying = resumeData && resumeData->isAdPlaying().value_or(false);

    points.clear();
    points.reserve(times.size());
    for (double time : times)
        points.push_back({ time, true });

    CRVNAdMiddlePoint* nearest = nullptr;
    for (auto& point : points) {
        // With cues at 300, 590 and 900 and a resume time of 600, 590 is chosen. A cue exactly at
        // the resume time does not count as before it.
        if (point.adPosition < resumeTime && (!nearest || resumeTime - point.adPosition < resumeTime - nearest->adPosition))
            nearest = &point;
    }
    if (nearest && !adWasPlaying)
        nearest->valid = false;
}

int CRVNAdMiddlePoint::takePointToFire(std::vector<CRVNAdMiddlePoint>& points, double position)
{
    for (size_t i = 0; i < points.size(); ++i) {
        auto& point = points[i];
        if (!point.valid) {
            if (position > point.adPosition)
                return -1;
            continue;
        }
        // A cue at 600 fires at 599.6 but not at 599.5. Clearing the flag keeps the next periodic
        // scan from firing it again.
        if (position > point.adPosition - kCueLeadSeconds) {
            point.valid = false;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CRVNAdMiddlePoint::indexForSlotAtPosition(const std::vector<CRVNAdMiddlePoint>& points, double position)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].valid && points[i].adPosition < position + kCueLeadSeconds)
            return static_cast<int>(i);
    }
    return -1;
}

void CRVNAdMiddlePoint::invalidateSlotAtIndex(std::vector<CRVNAdMiddlePoint>& points, int index)
{
    if (index >= 0 && static_cast<size_t>(index) < points.size())
        points[static_cast<size_t>(index)].valid = false;
}
