// The quillmere runner: reads its options and runs the application, with CRVNAppDelegate as the
// application's delegate (see app/Runner.h).
#include "app/CRVNAppDelegate.h"
#include "app/Runner.h"
#include "app/RunnerOptions.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "platform/ui/Application.h"

#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // glibc gives each thread that allocates an arena of its own, up to eight per core, and each
    // keeps what its thread freed: the workers that decode pictures at launch and the transfer
    // threads would each hold their own. Two arenas (the main thread's and one for all others) keep
    // the launch's peak lower and reuse freed pixels instead of touching fresh pages.
    mallopt(M_ARENA_MAX, 2);
    // Without a session bus, SDL's D-Bus client (for the screensaver and input-method services)
    // makes libdbus fork the whole process to start one (dbus-launch): a copy of the launch's page
    // tables for a bus that has none of those services. A session with a bus names it in the
    // environment and is left as it is. Set here, before any thread starts.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    auto parsed = quillmere::parseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok()) {
        std::cerr << "quillmere: " << parsed.error().localizedDescription() << "\n" << quillmere::runnerUsage();
        return 2;
    }
    const auto& options = parsed.value();
    if (options.help) {
        std::cout << quillmere::runnerUsage();
        return 0;
    }
    CRVNFreeWheelAdManager::registerAdRenderers();
    ui::Application::sharedApplication().setDelegate(std::make_shared<CRVNAppDelegate>());
    return quillmere::runQuillmere(options, std::cerr);
}
