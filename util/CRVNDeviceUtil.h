// The device test that layouts, fonts and the configuration ask: is this a tablet? Answers from the
// platform's user-interface idiom of the current device, so the runner's --device and the tests'
// fnd::Device setters decide it. Safe on any thread.
#pragma once

// True when the current device's user-interface idiom is the tablet idiom.
bool isIPadDevice();
