#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = tossaro::parseCommandLine(args, error);
    if (!options) {
        std::cerr << "tossaro: " << error << "\n" << tossaro::usageText();
        return 2;
    }
    if (options->help) {
        std::cout << tossaro::usageText();
        return 0;
    }
    if (options->version) {
        std::cout << tossaro::versionText() << "\n";
        return 0;
    }
    // Data errors are answered where they are found; anything that still escapes ends the run
    // with its message rather than an abort.
    try {
        return tossaro::runGame(*options);
    } catch (const std::exception& e) {
        std::cerr << "tossaro: " << e.what() << "\n";
        return 1;
    }
}
