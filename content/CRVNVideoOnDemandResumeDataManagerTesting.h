// For tests: a test can start with the shared resume store as a new process makes it.
#pragma once

// Retires the shared resume store (it stays alive for whatever still points at it); the next
// CRVNVideoOnDemandResumeDataManager::sharedManager() makes a fresh one over the suite the user
// defaults hand out now.
void resetSharedResumeDataManagerForTesting();
