#pragma once
// Saves images to the device's photo gallery: <pictures folder>/<album>/, with
// "{0}" of the name pattern replaced by the first number not yet used.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

/// 24-bit RGB pixels, rows from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3
};

/// Saves 24-bit RGB pixels as PNG; false with the reason in `error`. A file is written under a
/// temporary name in its folder and renamed over `path` once every byte is out, so a failed
/// save (a full disk, a missing folder) leaves no partial file and an older file whole; a
/// device or pipe (/dev/null, /dev/full) is written directly.
bool savePng(const RgbImage& image, const std::string& path, std::string& error);

class Gallery {
public:
    /// The pictures folder: --gallery, else the user's pictures folder (XDG), else ~/Pictures.
    explicit Gallery(std::string picturesDir);
    /// The user's pictures folder as the desktop defines it: XDG_PICTURES_DIR of
    /// $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), then the environment
    /// variable of that name, then ~/Pictures.
    static std::string defaultPicturesDir();
    /// XDG_PICTURES_DIR of a user-dirs.dirs text: a quoted "$HOME/..." or absolute path, with
    /// backslash escapes. nullopt when the line is absent or not of that form. The text is read,
    /// never run.
    static std::optional<std::string> picturesDirFromUserDirs(const std::string& text,
                                                              const std::string& home);

    /// Saves as PNG (the pattern's extension decides the format; only .png is supported) and
    /// returns the path, or nullopt after logging why not. Album and pattern may not name
    /// folders outside the pictures folder.
    std::optional<std::string> save(const RgbImage& image, const std::string& album,
                                    const std::string& namePattern);
    const std::string& picturesDir() const { return dir_; }

private:
    std::string dir_;
};

} // namespace host
