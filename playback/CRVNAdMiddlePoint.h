// The mid-roll points of an on-demand video: one point per mid-roll cue time, valid while its break
// has not played. The composite player view keeps the list, scans it on every periodic update and
// posts "cuePointReachedNotification" for the point the scan picks; the helpers here do the list
// work so that the scan allocates nothing. Main thread only.
#pragma once

#include <vector>

class CRVNVideoOnDemandResumeData;

struct CRVNAdMiddlePoint {
    // The cue time, in seconds from the start of the content.
    double adPosition = 0;
    // Cleared once the break has fired, was played by a cast receiver, or was passed over at resume.
    bool valid = true;

    // The cue scan fires a break up to this many seconds before its time.
    static constexpr double kCueLeadSeconds = 0.5;

    // Replaces the points with one valid point per time, in the given order (the callers hand the
    // same times again before a cast, so the list never holds a break twice). Among the points
    // before the record's resume time the nearest (the earlier-listed on a tie) is retired, unless
    // the record says the viewer left during an ad: that break would otherwise play a second time.
    static void placePoints(std::vector<CRVNAdMiddlePoint>& points, const std::vector<double>& times,
        const CRVNVideoOnDemandResumeData* resumeData);

    // The cue scan at the playhead position: walks the points in list order; a played point behind
    // the playhead stops the scan with nothing to fire; the first valid point whose time is less
    // than position + kCueLeadSeconds is retired and its index answered. −1 when nothing fires.
    static int takePointToFire(std::vector<CRVNAdMiddlePoint>& points, double position);

    // The index of the first valid point whose time is less than position + kCueLeadSeconds, in
    // list order; −1 when none.
    static int indexForSlotAtPosition(const std::vector<CRVNAdMiddlePoint>& points, double position);

    // Marks the point as played; nothing for an index outside the list.
    static void invalidateSlotAtIndex(std::vector<CRVNAdMiddlePoint>& points, int index);
};
