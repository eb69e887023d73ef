/*
 * Exercises mid-video ad breaks held in one plain vector: break times are placed, positions are
 * scanned for a break to fire, and breaks are retired by index. Two helpers read back the valid
 * flags and replay a run of positions, so a test can compare short lists. Firing or retiring a
 * break changes its flag in the caller's vector, so the order of calls within a test matters, and
 * placing the times again starts afresh.
 */
#include "playback/CRVNAdMiddlePoint.h"

#include "content/CRVNVideoOnDemandResumeData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Points = std::vector<CRVNAdMiddlePoint>;

std::vector<bool> validity(const Points& points)
{
    std::vector<bool> result;
    for (const auto& point : points)
        result.push_back(point.valid);
    return result;
}

// Runs the scan at each position and collects the indices that fired.
std::vector<int> firedAlong(Points& points, const std::vector<double>& positions)
{
    std::vector<int> fired;
    for (double position : positions) {
        // All positions run against the same points, so a break taken at one position is already
        // spent at the next. An index of -1 means nothing fired.
        if (const int index = CRVNAdMiddlePoint::takePointToFire(points, position); index >= 0)
            fired.push_back(index);
    }
    return fired;
}

TEST(CRVNAdMiddlePoint, ResumeRetiresTheNearestEarlierBreakUnlessAnAdWasPlaying)
{
    Points points;
    CRVNVideoOnDemandResumeData resume("v1", 700, 1800);
    CRVNAdMiddlePoint::placePoints(points, { 1200, 600, 300 }, &resume);
    EXPECT_EQ(validity(points), (std::vector<bool> { true, false, true }));
    EXPECT_EQ(points[0].adPosition, 1200);

    // Playing on from 700 s: the break at 1200 s fires on the first update past 1199.5 s, once;
    // a seek back to 650 s fires nothing.
    EXPECT_EQ(firedAlong(points, { 700, 701, 1199.4, 1199.6, 1199.7, 1250, 650 }), (std::vector<int> { 0 }));

    // Placing into the same vector makes the spent 1200 s break valid again. With the ad flag set
    // nothing is retired, so 600 s, already behind 700 s, fires at once and only once.
    CRVNVideoOnDemandResumeData duringAd("v1", 700, 1800, true);
    CRVNAdMiddlePoint::placePoints(points, { 1200, 600, 300 }, &duringAd);
    EXPECT_EQ(validity(points), (std::vector<bool> { true, true, true }));
    EXPECT_EQ(firedAlong(points, { 700, 701 }), (std::vector<int> { 1 })); // at once after the resume
}

TEST(CRVNAdMiddlePoint, ResumeChoosesTheNearestEarlierPointWhateverTheOrder)
{
    // The flags line up with the times as listed. In the first row 300 and 600 both precede 700,
    // but 600 is 100 s away against 400 s, so only index 1 is cleared.
    const struct {
        std::vector<double> times;
        double resume;
        std::vector<bool> valid;
    } cases[] = {
        { { 300, 600, 1200 }, 700, { true, false, true } },
        { { 600, 600 }, 700, { false, true } }, // a tie: the earlier-listed point
        { { 700, 1200 }, 700, { true, true } }, // a point at the resume time is not before it
        { { 1200, 600 }, 0, { true, true } },
    };
    for (const auto& c : cases) {
        Points points;
        CRVNVideoOnDemandResumeData resume("v", c.resume, 1800);
        CRVNAdMiddlePoint::placePoints(points, c.times, &resume);
        EXPECT_EQ(validity(points), c.valid) << c.resume;
    }

    Points points;
    CRVNAdMiddlePoint::placePoints(points, { 1200, 600 }, nullptr);
    EXPECT_EQ(validity(points), (std::vector<bool> { true, true }));
    CRVNVideoOnDemandResumeData empty; // no resume time, no ad flag
    CRVNAdMiddlePoint::placePoints(points, { 1200, 600 }, &empty);
    EXPECT_EQ(validity(points), (std::vector<bool> { true, true }));
}

TEST(CRVNAdMiddlePoint, PlacingTheTimesAgainReplacesThePoints)
{
    Points points;
    CRVNAdMiddlePoint::placePoints(points, { 900, 600, 300 }, nullptr);
    // Appending instead of replacing would leave six points.
    CRVNAdMiddlePoint::placePoints(points, { 900, 600, 300 }, nullptr);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2].adPosition, 300);
}

TEST(CRVNAdMiddlePoint, SeekingForwardOverBreaksPlaysOnlyTheLatest)
{
    Points points;
    CRVNAdMiddlePoint::placePoints(points, { 1200, 600, 300 }, nullptr);
    // At 1300 s all three breaks are behind, yet only the nearest fires. At 1301 s and 1400 s that
    // spent break is still the nearest, so the two older ones stay silent although they are valid.
    EXPECT_EQ(firedAlong(points, { 100, 1300, 1301, 1400 }), (std::vector<int> { 0 }));
    EXPECT_EQ(validity(points), (std::vector<bool> { false, true, true }));
}

TEST(CRVNAdMiddlePoint, SeekingBackBeforeAPlayedBreakReachesTheUnplayedOneBehindIt)
{
    Points points;
    CRVNAdMiddlePoint::placePoints(points, { 1200, 600, 300 }, nullptr);
    CRVNAdMiddlePoint::invalidateSlotAtIndex(points, 0);
    // Just past 1200 s the spent break hides the one at 600 s. At 1199.8 s it lies ahead again,
    // which makes 600 s the nearest break behind.
    EXPECT_EQ(CRVNAdMiddlePoint::takePointToFire(points, 1200.1), -1);
    EXPECT_EQ(CRVNAdMiddlePoint::takePointToFire(points, 1199.8), 1);
}

TEST(CRVNAdMiddlePoint, SlotLookupAndInvalidationForTheCastReceiver)
{
    Points points;
    EXPECT_EQ(CRVNAdMiddlePoint::indexForSlotAtPosition(points, 600), -1);
    CRVNAdMiddlePoint::placePoints(points, { 1200, 600, 300 }, nullptr);
    EXPECT_EQ(CRVNAdMiddlePoint::indexForSlotAtPosition(points, 599.6), 1); // within 0.5 s ahead
    EXPECT_EQ(CRVNAdMiddlePoint::indexForSlotAtPosition(points, 100), -1);
    EXPECT_EQ(CRVNAdMiddlePoint::indexForSlotAtPosition(points, 1199.6), 0);

    // Index 3 is one past the last point. Out-of-range indices must change nothing, and neither
    // may the lookups above, which is why all three flags are still true.
    for (int index : { -1, 3, 100 })
        CRVNAdMiddlePoint::invalidateSlotAtIndex(points, index);
    EXPECT_EQ(validity(points), (std::vector<bool> { true, true, true }));

    for (int index : { 0, 1, 2 })
        CRVNAdMiddlePoint::invalidateSlotAtIndex(points, index);
    EXPECT_EQ(CRVNAdMiddlePoint::indexForSlotAtPosition(points, 1300), -1);
    EXPECT_EQ(CRVNAdMiddlePoint::takePointToFire(points, 1300), -1);
}

} // namespace
