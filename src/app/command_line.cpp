#include "app/command_line.hpp"

#include <charconv>
#include <cstdio>
#include <iostream>

#include <SDL.h>

#include "app/session.hpp"
#include "host/log.hpp"

namespace tossaro {

const char* usageText() {
    return "usage: tossaro [options]\n"
           "  --headless          no window or audio device; exactly 1/60 s per frame\n"
           "  --frames N          stop after N frames\n"
           "  --scene NAME        open a scene of the scene list by name (default: the boot scene)\n"
           "  --input FILE        scripted input events (JSON array)\n"
           "  --trace FILE        write the trace (JSON lines)\n"
           "  --screenshot FILE   save the last frame as PNG\n"
           "  --data-dir DIR      folder of the settings database\n"
           "  --lang TAG          device language, e.g. en, zh-CN\n"
           "  --seed N            seed of the random source\n"
           "  --size WxH          screen size in pixels (default 540x960)\n"
           "  --ads SETTINGS      advert service settings\n";
}

namespace {
template <class T> bool parseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
} // namespace

std::optional<RunOptions> parseCommandLine(const std::vector<std::string>& args, std::string& error) {
    RunOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!parseNumber(*v, o.frames) || o.frames < 0) {
                error = "--frames expects a number of frames, got \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!parseNumber(*v, o.seed)) {
                error = "--seed expects a non-negative integer, got \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--size") {
            auto v = value();
            if (!v) return std::nullopt;
            size_t x = v->find('x');
            if (x == std::string::npos || !parseNumber(v->substr(0, x), o.width) ||
                !parseNumber(v->substr(x + 1), o.height) || o.width < 16 || o.height < 16 ||
                o.width > 8192 || o.height > 8192) {
                error = "--size expects WxH in pixels (16 to 8192), got \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--scene" || a == "--input" || a == "--trace" || a == "--screenshot" ||
                   a == "--data-dir" || a == "--lang" || a == "--ads") {
            auto v = value();
            if (!v) return std::nullopt;
            if (a == "--scene") o.scene = *v;
            if (a == "--input") o.inputFile = *v;
            if (a == "--trace") o.traceFile = *v;
            if (a == "--screenshot") o.screenshotFile = *v;
            if (a == "--data-dir") o.dataDir = *v;
            if (a == "--lang") o.language = *v;
            if (a == "--ads") o.ads = *v;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

namespace {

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

std::string defaultDataDir() {
    std::string dir;
    if (char* p = SDL_GetPrefPath("Tossaro", "tossaro")) {
        dir = p;
        SDL_free(p);
    }
    return dir.empty() ? std::string(".") : dir;
}

} // namespace

int runGame(const RunOptions& options) {
    SessionConfig sc;
    sc.dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    sc.traceFile = options.traceFile;
    sc.language = options.language.empty() ? systemLanguage() : options.language;
    sc.seed = options.seed;
    sc.width = options.width;
    sc.height = options.height;
    sc.echoLog = true;

    // A bad input file is an error before the first frame.
    std::vector<ScriptedEvent> script;
    if (!options.inputFile.empty()) {
        try {
            script = loadInputScript(options.inputFile);
        } catch (const InputScriptError& e) {
            std::cerr << "tossaro: " << e.what() << "\n";
            return 2;
        }
    }

    Session session(sc);
    if (!session.engine().lastLoadError().empty()) {
        std::cerr << "tossaro: " << session.engine().lastLoadError() << "\n";
        return 2;
    }
    for (const ScriptedEvent& e : script) session.input().add(e);

    if (options.scene.empty()) {
        session.openScene(0);
    } else if (!session.openScene(options.scene)) {
        std::cerr << "tossaro: no scene named \"" << options.scene << "\" in the scene list\n";
        return 2;
    }

    int frames = options.frames;
    bool summary = false;
    if (!options.headless) {
        // Without a window yet, a plain run plays a few seconds headless and tells what happened.
        if (frames < 0) frames = 300;
        summary = true;
    }
    if (frames < 0) frames = 600;
    if (!options.screenshotFile.empty())
        host::log::warning("--screenshot needs the renderer, which this build does not have yet");

    session.runFrames(1);
    if (!session.engine().lastLoadError().empty()) {
        std::cerr << "tossaro: " << session.engine().lastLoadError() << "\n";
        return 2;
    }
    session.runFrames(frames - 1);
    session.writeState();

    if (summary) {
        std::printf("tossaro ran %d frames headless (%.1f s of game time).\n", frames,
                    session.engine().clock().time());
        for (const std::string& line : session.trace().lines())
            if (line.find("\"kind\":\"scene\"") != std::string::npos ||
                line.find("\"kind\":\"setting\"") != std::string::npos ||
                line.find("\"kind\":\"analytics\"") != std::string::npos)
                std::printf("  %s\n", line.c_str());
        std::printf("  final state: %s\n", session.stateJson().c_str());
    }
    return session.trace().ok() ? 0 : 1;
}

} // namespace tossaro
