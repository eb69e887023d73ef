// For tests: a test can start with the cast manager as a new process has it.
#pragma once

// Puts the shared manager back to before its set-up: no session listener or log delegate at the
// casting service (both are held there weakly and go with the manager's), not casting, no captions
// channel and no player screen held.
void resetSharedChromecastManagerForTesting();
