// For tests: each test can start with the image cache as a new process sets it up.
#pragma once

// Retires the shared download manager (it stays alive for whatever still points at it, writes its
// index and stops observing the application); the next CRVNDownloadManager::sharedDownloadManager()
// sets up a fresh one from the index and folder on disk.
void resetSharedDownloadManagerForTesting();
