// For tests: the shared telemetry tracker as a test that sets up an environment of its own wants it.
#pragma once

#include "config/CRVNEnvironmentTelemetry.h"

// Points the shared tracker at the telemetry section given (its endpoint, data model version and
// environment) and has it write its queue anew at the journal's path, whatever an earlier test in
// the process did to that file, with its delivery timer running as at launch.
void resetSharedTelemetryTrackerForTesting(const CRVNEnvironmentTelemetry& telemetry);
