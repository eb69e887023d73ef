// The quillmere runner: reads its options, sets up the device, the data directory and the clock,
// and runs the application on the main run loop.
#include "app/RunnerOptions.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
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
    quillmere::setCurrentRunnerOptions(options);

    if (options.dataDirectory)
        fnd::setApplicationDataDirectory(*options.dataDirectory);
    fnd::Device::currentDevice().setUserInterfaceIdiom(options.device);

    auto& loop = fnd::RunLoop::main();
    if (options.virtualTime)
        loop.setClock(std::make_shared<fnd::ManualClock>());

    // The application starts here once it exists; for now the loop runs one turn and ends.
    loop.post([&] { loop.quit(); });
    loop.run();
    return 0;
}
