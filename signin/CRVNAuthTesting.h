// For tests: each test starts with a sign-in service as a new process has it.
#pragma once

// Retires the shared sign-in service (it stays alive for whatever still points at it); the next
// CRVNAuth::sharedAuth() makes a fresh one.
void resetSharedAuthForTesting();
