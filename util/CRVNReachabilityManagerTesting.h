// For tests: each test can start with the reachability manager as a new process makes it.
#pragma once

// Retires the shared reachability manager (it stays alive for whatever still points at it) and stops
// the shared monitor; the next CRVNReachabilityManager::sharedManager() makes a fresh one, which
// starts the monitor and so gets the current status afresh.
void resetSharedReachabilityManagerForTesting();
