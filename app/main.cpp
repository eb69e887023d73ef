// The quillmere runner: starts the application on the main run loop.
#include "platform/foundation/RunLoop.h"

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::cout << "usage: quillmere [options]\n";
            return 0;
        }
    }
    auto& loop = fnd::RunLoop::main();
    loop.post([&] { loop.quit(); });
    loop.run();
    return 0;
}
