// For tests: a test can start with the shared content store as a new process makes it.
#pragma once

// Retires the shared content store (it stays alive for whatever still points at it); the next
// QMDataMediator::sharedMediator() makes a fresh one from the shared environment as it is now.
void resetSharedMediatorForTesting();
