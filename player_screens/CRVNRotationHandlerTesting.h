// For tests: a test can start with the orientation holder as a new process makes it.
#pragma once

// Puts the shared holder back to what its first use makes for the device as it is now: portrait
// only on a phone, nothing on a tablet.
void resetSharedRotationHandlerForTesting();
