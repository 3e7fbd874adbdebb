// Finds a winning swipe for each level and writes it to content/solution/<scene>.json in the
// --input format. Usage: solve_levels [scene ...]   (default: every level of the scene list)
// Exit code 1 when a level could not be solved.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/level_solver.hpp"
#include "app/session.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> scenes(argv + 1, argv + argc);
    if (scenes.empty()) {
        tossaro::Session probe;
        scenes = probe.engine().content().scenesContaining("GameManager");
    }
    int unsolved = 0;
    for (const std::string& scene : scenes) {
        auto solution = tossaro::solveLevel(scene);
        if (!solution) {
            std::printf("%-12s UNSOLVED\n", scene.c_str());
            ++unsolved;
            continue;
        }
        // Check the replay from the file's own numbers (rounded) before keeping it.
        std::string path = std::string(TOSSARO_CONTENT_DIR) + "/solution/" + scene + ".json";
        std::string json = tossaro::inputScriptJson(solution->events);
        auto reread = tossaro::parseInputScript(json, path);
        int frame = tossaro::replayWinFrame(scene, reread, solution->winFrame + 120);
        if (frame < 0) {
            std::printf("%-12s found a win that does not replay from the file: UNSOLVED\n",
                        scene.c_str());
            ++unsolved;
            continue;
        }
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path);
        out << json;
        if (!out) {
            std::printf("%-12s could not write %s\n", scene.c_str(), path.c_str());
            ++unsolved;
            continue;
        }
        std::printf("%-12s won at frame %d after %d trials -> %s\n", scene.c_str(), frame,
                    solution->trials, path.c_str());
    }
    return unsolved ? 1 : 0;
}
