// For tests: a test can have the shared environment read as a new process reads it.
#pragma once

// Retires the shared environment (it stays alive for whatever still refers to it); the next
// CRVNEnvironment::sharedEnvironment() reads environmentFilePath() again, so the runner options set
// by the test count.
void resetSharedEnvironmentForTesting();
