/*
 * Turns command line arguments into a run of the game. parseCommandLine only fills a RunOptions,
 * leaving --help and --version as flags for its caller; runGame then finds the content, checks
 * inputs and outputs, builds the session, asks for a scene and drives the frames. Those checks
 * come before the session is built, so a bad path or script ends the run early. The session is the
 * state that the headless and window paths share; it is owned by runGame, except in a browser,
 * where the frame callback takes it over.
 */
#include "app/command_line.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include <SDL.h>

#include "app/session.hpp"
#include "host/audio/mixer_output.hpp"
#include "host/log.hpp"
#include "host/loop/browser_loop.hpp"
#include "host/loop/sdl_platform.hpp"
#include "host/services/ads.hpp"
#include "host/watch/hot_reload.hpp"

#ifndef TOSSARO_VERSION
// Stands in when the build defines no version; versionText then gives "tossaro 0.0.0".
#define TOSSARO_VERSION "0.0.0"
#endif
// The install prefix's data folder as seen from its bin/ folder.
#ifndef TOSSARO_DATA_FROM_BIN
#define TOSSARO_DATA_FROM_BIN "../share/tossaro"
#endif

namespace tossaro {

const char* usageText() {
    return "usage: tossaro [options]\n"
           "  --headless          no window or audio device; exactly 1/60 s per frame\n"
           "  --frames N          stop after N frames\n"
           "  --scene NAME        open a scene of the scene list by name (default: the boot "
           "scene)\n"
           "  --input FILE        scripted input events (JSON array)\n"
           "  --trace FILE        write the trace (JSON lines)\n"
           "  --screenshot FILE   save the last frame as PNG\n"
           "  --data-dir DIR      folder of the settings database\n"
           "  --lang TAG          device language, e.g. en, zh-CN\n"
           "  --seed N            seed of the random source\n"
           "  --size WxH          screen size in pixels (default 540x960)\n"
           "  --ads SETTINGS      advert service settings, e.g. "
           "fill=0.5,latency=2,countdown=3,validate=0\n"
           "  --gallery DIR       pictures folder of the photo gallery\n"
           "  --content DIR       the game's content folder (default: content/ beside the\n"
           "                      binary, else ../share/tossaro/content from it)\n"
           "  --watch             reload the current level when a scene, template, record,\n"
           "                      sprite, material or animation file of the content changes;\n"
           "                      a broken file shows its error and the level keeps running\n"
           "                      (headless, frames then follow the clock: 60 a second)\n"
           "  --verbose           information lines on the terminal too\n"
           "  --version           print the version and exit\n"
           "  --help              print this help and exit\n"
           "Without --data-dir a window keeps its settings in the user data folder and a\n"
           "headless run keeps them in memory.\n";
}

std::string versionText() {
    return std::string("tossaro ") + TOSSARO_VERSION;
}

std::vector<std::string> contentCandidates(const std::string& explicitDir,
                                           const std::string& binaryDir) {
    // A folder given by hand has no fallback, so a mistyped --content is reported instead of
    // silently running other content.
    if (!explicitDir.empty()) return {explicitDir};
    if (binaryDir.empty()) return {};
    namespace fs = std::filesystem;
    // With binaryDir "/opt/t/bin/" and the default TOSSARO_DATA_FROM_BIN the candidates are
    // "/opt/t/bin/content" and "/opt/t/share/tossaro/content".
    fs::path bin(binaryDir);
    // Lexically, so that a symlinked bin/ still finds its own prefix's share/ folder.
    return {(bin / "content").lexically_normal().string(),
            (bin / TOSSARO_DATA_FROM_BIN / "content").lexically_normal().string()};
}

std::string findContent(const std::string& explicitDir, const std::string& binaryDir,
                        std::string& error) {
    std::vector<std::string> candidates = contentCandidates(explicitDir, binaryDir);
    // With an error code is_regular_file does not throw: a folder that cannot be examined counts
    // as having no scene list, and the next candidate is tried.
    std::error_code ec;
    for (const std::string& dir : candidates)
        if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "scenes.json", ec))
            return dir;
    error = "the game's content (a folder with scenes.json) was not found; looked in:";
    for (const std::string& dir : candidates)
        error += "\n  " + dir;
    if (candidates.empty()) error += "\n  (nowhere: the folder of the binary is unknown)";
    if (explicitDir.empty()) error += "\nGive the content folder with --content DIR.";
    return {};
}

namespace {
// Succeeds only when the whole text is one number that fits T. from_chars takes no leading space
// or plus sign, and the end check refuses "12x", although out then already holds 12; callers must
// not use out after a false.
template <class T> bool parseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
} // namespace

// args must not contain the program name, since element 0 is already read as an option. Parsing
// stops at the first error. An option given twice keeps its last value.
std::optional<RunOptions> parseCommandLine(const std::vector<std::string>& args,
                                           std::string& error) {
    RunOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every flag with a value needs a non-empty one: an empty --trace or --content would
        // otherwise quietly mean "none" or "the default".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            if (args[i + 1].empty()) {
                error = a + " needs a value, got an empty one";
                return std::nullopt;
            }
            // Advancing i here makes the loop skip the value. The next argument is taken whatever
            // it looks like, so "--scene --headless" asks for a scene named "--headless".
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--frames") {
            auto v = value();
            if (!v) return std::nullopt;
            // Negative counts are refused, which keeps -1 free to mean that no count was given.
            // Zero is allowed and runs no frame in a headless run.
            if (!parseNumber(*v, o.frames) || o.frames < 0) {
                error =
                    "--frames expects a number of frames from 0 to 2147483647, got \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!parseNumber(*v, o.seed)) {
                error =
                    "--seed expects an integer from 0 to 18446744073709551615, got \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--size") {
            auto v = value();
            if (!v) return std::nullopt;
            // For "540x960" x is 3, so the parts are "540" and "960". A second x, as in
            // "540x960x2", ends up in the height part and fails there, because parseNumber must
            // use up its whole text.
            size_t x = v->find('x');
            if (x == std::string::npos || !parseNumber(v->substr(0, x), o.width) ||
                !parseNumber(v->substr(x + 1), o.height) || o.width < 16 || o.height < 16 ||
                o.width > 8192 || o.height > 8192) {
                error = "--size expects WxH in pixels (16 to 8192), got \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--ads") {
            auto v = value();
            if (!v) return std::nullopt;
            // Parsed here only to report mistakes early. The text itself is kept, because runGame
            // has to apply it after the settings that come with the content.
            host::AdSettings settings;
            std::string why;
            if (!settings.parse(*v, why)) {
                error = "--ads: " + why;
                return std::nullopt;
            }
            o.ads = *v;
        } else if (a == "--scene" || a == "--input" || a == "--trace" || a == "--screenshot" ||
                   a == "--data-dir" || a == "--lang" || a == "--gallery" || a == "--content") {
            auto v = value();
            if (!v) return std::nullopt;
            if (a == "--scene") o.scene = *v;
            if (a == "--input") o.inputFile = *v;
            if (a == "--trace") o.traceFile = *v;
            if (a == "--screenshot") o.screenshotFile = *v;
            if (a == "--data-dir") o.dataDir = *v;
            if (a == "--lang") o.language = *v;
            if (a == "--gallery") o.picturesDir = *v;
            if (a == "--content") o.contentDir = *v;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

namespace {

// Joins language and country of the first preferred locale, so "zh" and "CN" give "zh-CN"; a
// locale without a country gives the language alone. "en" remains when SDL knows no locale. The
// list is SDL's allocation and is freed after its strings have been copied into tag.
std::string systemLanguage() {
    std::string tag = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) {
            tag = locales[0].language;
            if (locales[0].country) tag += std::string("-") + locales[0].country;
        }
        SDL_free(locales);
    }
    return tag;
}

// Returns "" when SDL cannot tell the folder, which contentCandidates takes as unknown and answers
// with an empty list.
std::string binaryDir() {
    std::string dir;
    if (char* p = SDL_GetBasePath()) {
        dir = p;
        SDL_free(p);
    }
    return dir;
}

// SDL_GetPrefPath creates the folder if needed and returns null on failure; the settings then go
// to the current folder.
std::string defaultDataDir() {
    std::string dir;
    if (char* p = SDL_GetPrefPath("Tossaro", "tossaro")) {
        dir = p;
        SDL_free(p);
    }
    return dir.empty() ? std::string(".") : dir;
}

// Why a file cannot be written there, found before the run rather than after it ("" when
// nothing is known to be wrong; the write itself still reports what goes wrong later).
std::string outputProblem(const std::string& path) {
    namespace fs = std::filesystem;
    // The error code overloads keep these checks from throwing.
    std::error_code ec;
    fs::path file(path);
    if (fs::is_directory(file, ec)) return "it is a folder";
    // A bare name such as "shot.png" has an empty parent path. It means the current folder, so the
    // folder test is skipped for it.
    fs::path folder = file.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        return fs::exists(folder, ec) ? folder.string() + " is not a folder"
                                      : "the folder " + folder.string() + " does not exist";
    return {};
}

} // namespace

// Returns 2 when the run cannot start from what it was given (content, script, advert settings,
// scene, window) and 1 when an output cannot be written. A window run that got past its first
// frame otherwise returns the window's own code.
int runGame(const RunOptions& options) {
    // SDL's own application-level messages stay off the terminal unless asked for.
    if (options.verbose)
        SDL_LogSetAllPriority(SDL_LOG_PRIORITY_INFO);
    else
        SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_WARN);

    std::string contentError;
    std::string contentDir = findContent(options.contentDir, binaryDir(), contentError);
    if (contentDir.empty()) {
        std::cerr << "tossaro: " << contentError << "\n";
        return 2;
    }
    // A headless run (tests, tools) never touches the player's save unless given a folder.
    std::string dataDir = options.dataDir;
    // An empty dataDir that stays empty reaches the session as "keep the settings in memory", so
    // only window runs get the default folder.
    if (dataDir.empty() && !options.headless) dataDir = defaultDataDir();
    // Every member given: the default content folder is the build's source folder, which an
    // installed game must never look at (nor carry in its binary).
    SessionConfig sc{.contentDir = contentDir,
                     .dataDir = dataDir,
                     .traceFile = options.traceFile,
                     .language = options.language.empty() ? systemLanguage() : options.language,
                     .seed = options.seed,
                     .width = options.width,
                     .height = options.height,
                     .echoLog = true,
                     .verboseLog = options.verbose,
                     .picturesDir = options.picturesDir};

    // Bad input files and settings are errors before the first frame, and so are outputs that
    // cannot be written.
    for (auto [what, path] : {std::pair{"screenshot", &options.screenshotFile},
                              std::pair{"trace", &options.traceFile}}) {
        // An empty path means that this output was not asked for.
        if (path->empty()) continue;
        if (std::string why = outputProblem(*path); !why.empty()) {
            std::cerr << "tossaro: the " << what << " " << *path << " cannot be written: " << why
                      << "\n";
            return 1;
        }
    }
    std::vector<ScriptedEvent> script;
    if (!options.inputFile.empty()) {
        try {
            script = loadInputScript(options.inputFile);
        } catch (const InputScriptError& e) {
            std::cerr << "tossaro: " << e.what() << "\n";
            return 2;
        }
    }
    // One object takes both sources: the content's settings are loaded first and the --ads text is
    // parsed into it afterwards, so the order of the two calls matters.
    host::AdSettings ads;
    std::string adError;
    if (!loadAdSettings(sc.contentDir, ads, adError)) {
        std::cerr << "tossaro: " << adError << "\n";
        return 2;
    }
    if (!ads.parse(options.ads, adError)) {
        std::cerr << "tossaro: --ads: " << adError << "\n";
        return 2;
    }

    // On the heap: a browser runs the window's frames after this function has returned.
    auto ownedSession = std::make_unique<Session>(sc);
    // Moving ownedSession later moves only the pointer, not the session, so this reference and the
    // pointers taken from it stay valid.
    Session& session = *ownedSession;
    if (!session.trace().ok()) {
        std::cerr << "tossaro: the trace " << options.traceFile
                  << " cannot be written: " << session.trace().error() << "\n";
        return 1;
    }
    // No scene has been asked for yet, so an error found here comes from setting up the session
    // and ends even a watched run.
    if (!session.engine().lastLoadError().empty()) {
        std::cerr << "tossaro: " << session.engine().lastLoadError() << "\n";
        return 2;
    }
    session.engine().ads().configure(ads);
    for (const ScriptedEvent& e : script)
        session.input().add(e);

    // Scene 0 is the boot scene. openScene by name returns false for a name the scene list lacks;
    // whether the scene's files load shows only after the first frame, through loadFailed.
    if (options.scene.empty()) {
        session.openScene(0);
    } else if (!session.openScene(options.scene)) {
        std::cerr << "tossaro: no scene named \"" << options.scene << "\" in the scene list\n";
        return 2;
    }
    if (options.watch) host::HotReload::install(session.engine());
    // A watched run goes on after a level that does not load: fixing its file loads it.
    auto loadFailed = [&] {
        if (options.watch || session.engine().lastLoadError().empty()) return false;
        std::cerr << "tossaro: " << session.engine().lastLoadError() << "\n";
        return true;
    };

    int code = 0;
    if (options.headless) {
        // Without --frames a headless run lasts 600 frames, 10 seconds of game time at 1/60 s
        // each.
        int frames = options.frames < 0 ? 600 : options.frames;
        // Watching, frames keep to the clock so that files saved meanwhile are seen in time;
        // each frame still counts exactly 1/60 s.
        auto start = std::chrono::steady_clock::now();
        // Each wake-up time is counted from the fixed start, not from the previous frame: frame 60
        // is due one second after start however long the frames before it took, so delays do not
        // add up.
        for (int i = 0; i < frames; ++i) {
            if (options.watch)
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(i * Session::kFrameSeconds)));
            session.runFrames(1);
            // The scene is loaded during the first frame, so this is the earliest point at which a
            // failed load can be seen.
            if (i == 0 && loadFailed()) return 2;
            // The game's quit confirmation ends the run after the frame that asked.
            if (session.engine().quitRequested()) break;
        }
        // Drawn after the loop, so it shows the state the last frame left, also when the game quit
        // early.
        if (!options.screenshotFile.empty() && !session.renderTo(options.screenshotFile)) code = 1;
    } else {
        host::WindowConfig wc;
        wc.width = options.width;
        wc.height = options.height;
        wc.frames = options.frames;
        wc.screenshotFile = options.screenshotFile;
        // Locals are destroyed in reverse order: the audio declared below goes first, then the
        // window, then the session whose engine and input the window was given. Keep the
        // declarations in this order.
        std::unique_ptr<host::SdlPlatform> window;
        try {
            window = std::make_unique<host::SdlPlatform>(session.engine(), wc, &session.input());
        } catch (const std::runtime_error& e) {
            std::cerr << "tossaro: " << e.what() << " (--headless runs without a window)\n";
            return 2;
        }
        std::unique_ptr<host::MixerOutput> audio = host::MixerOutput::open();
        // Only a plain pointer is handed over; ownership stays with audio, and in a browser passes
        // on to Running.
        host::setAudioOutput(audio.get());
        window->step(); // the first frame loads the scene
        if (loadFailed()) return 2;
        if (host::kInBrowser) {
            // The page calls the frames from now on; they own what they use. A page has no
            // screenshot file to write at the end.
            struct Running { // let go of in the desktop's order: sound, window, session
                // Members are destroyed from last to first, so the order of declaration is what
                // gives the order named above.
                std::unique_ptr<Session> session;
                std::unique_ptr<host::SdlPlatform> window;
                std::unique_ptr<host::MixerOutput> audio;
            };
            // A shared pointer keeps the lambda copyable, which a captured unique_ptr would not.
            auto running = std::make_shared<Running>(
                Running{std::move(ownedSession), std::move(window), std::move(audio)});
            host::runDisplayFrames([running] {
                if (running->window->step()) return true;
                // Written when step reports the end, because the writeState at the end of runGame
                // is not reached in a browser.
                running->session->writeState();
                return false;
            });
            return 0;
        }
        code = window->run();
    }
    // A watched run whose level never loaded has failed all the same.
    if (options.watch && session.engine().activeSceneIndex() < 0 &&
        !session.engine().lastLoadError().empty()) {
        std::cerr << "tossaro: " << session.engine().lastLoadError() << "\n";
        code = 2;
    }
    // The trace is checked after the last writing, so a trace that failed at some point of the run
    // turns the exit code into 1, whatever it was before.
    session.writeState();
    if (!session.trace().ok()) code = 1;
    return code;
}

} // namespace tossaro
