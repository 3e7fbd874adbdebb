#include "host/services/gallery.hpp"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <SDL.h>
#include <SDL_image.h>

#include "host/log.hpp"

namespace host {

namespace fs = std::filesystem;

Gallery::Gallery(std::string picturesDir) : dir_(std::move(picturesDir)) {}

std::optional<std::string> Gallery::picturesDirFromUserDirs(const std::string& text,
                                                            const std::string& home) {
    static const std::string kKey = "XDG_PICTURES_DIR";
    std::optional<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] == '#') continue;
        if (line.compare(at, kKey.size(), kKey) != 0) continue;
        at = line.find_first_not_of(" \t", at + kKey.size());
        if (at == std::string::npos || line[at] != '=') continue;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line[at] != '"') continue;
        // The quoted value, with \" \\ \$ and the like standing for the character itself.
        std::string value;
        bool closed = false;
        for (size_t i = at + 1; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        if (!closed) continue;
        std::string path;
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
            if (home.empty()) continue;
            path = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            path = value;
        } else {
            continue; // relative paths and other variables are not allowed by the format
        }
        // "$HOME/" alone means the folder is switched off and falls back to home itself.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        found = path; // the last valid line wins, as when the file is read by a shell
    }
    return found;
}

std::string Gallery::defaultPicturesDir() {
    const char* homeEnv = std::getenv("HOME");
    std::string home = homeEnv ? homeEnv : "";
    const char* configEnv = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    std::string config = configEnv && configEnv[0] == '/' ? std::string(configEnv)
                         : home.empty()                   ? std::string()
                                                          : home + "/.config";
    if (!config.empty()) {
        std::ifstream file(fs::path(config) / "user-dirs.dirs");
        if (file) {
            std::stringstream text;
            text << file.rdbuf();
            if (std::optional<std::string> dir = picturesDirFromUserDirs(text.str(), home))
                return *dir;
        }
    }
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && xdg[0] == '/') return xdg;
    if (!home.empty()) return home + "/Pictures";
    return "Pictures";
}

namespace {
// No folder separators and no "..", so the file stays inside the album folder.
bool plainName(const std::string& s) {
    return !s.empty() && s != "." &&
           s.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           s.find("..") == std::string::npos;
}

bool endsWithPng(const std::string& s) {
    if (s.size() < 4) return false;
    std::string ext = s.substr(s.size() - 4);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

std::string numbered(std::string pattern, int n) {
    std::string number = std::to_string(n);
    for (size_t at = pattern.find("{0}"); at != std::string::npos;
         at = pattern.find("{0}", at + number.size()))
        pattern.replace(at, 3, number);
    return pattern;
}
} // namespace

std::optional<std::string> Gallery::save(const RgbImage& image, const std::string& album,
                                         const std::string& namePattern) {
    if (!plainName(album) || !plainName(namePattern) ||
        namePattern.find("{0}") == std::string::npos) {
        log::error("Gallery: album \"" + album + "\" or name \"" + namePattern +
                   "\" is not a plain name with {0}");
        return std::nullopt;
    }
    if (!endsWithPng(namePattern)) {
        log::error("Gallery: only PNG images can be saved (\"" + namePattern + "\")");
        return std::nullopt;
    }
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() !=
            static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) {
        log::error("Gallery: the image has no pixels");
        return std::nullopt;
    }
    std::error_code ec;
    fs::path folder = fs::path(dir_) / album;
    fs::create_directories(folder, ec);
    if (ec) {
        log::error("Gallery: cannot create " + folder.string() + " (" + ec.message() + ")");
        return std::nullopt;
    }
    fs::path file;
    for (int n = 1;; ++n) {
        file = folder / numbered(namePattern, n);
        if (!fs::exists(file, ec)) break;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgb.data()),
                                                        image.width, image.height, 24,
                                                        image.width * 3, SDL_PIXELFORMAT_RGB24);
    if (!s) {
        log::error(std::string("Gallery: ") + SDL_GetError());
        return std::nullopt;
    }
    int rc = IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        log::error("Gallery: could not write " + file.string());
        return std::nullopt;
    }
    return file.string();
}

} // namespace host
