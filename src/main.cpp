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
    return tossaro::runGame(*options);
}
