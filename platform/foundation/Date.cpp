/*
 * Converts between Date's seconds and the clock's WallTime, and measures against the main run
 * loop's wall clock, so relative dates follow whatever time that loop reports.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/RunLoop.h"

namespace fnd {

Date Date::now() { return fromWallTime(RunLoop::main().wallNow()); }

Date Date::dateWithTimeIntervalSinceNow(double seconds) { return now().dateByAddingTimeInterval(seconds); }

Date Date::fromWallTime(WallTime time) { return Date(toSeconds(time.time_since_epoch())); }

double Date::timeIntervalSinceNow() const { return timeIntervalSinceDate(now()); }

WallTime Date::wallTime() const { return WallTime(fromSeconds(m_seconds)); }

} // namespace fnd
