#pragma once
// What the harnesses share: one scratch folder per fuzzer process (removed at exit), a copy of
// the shipped content in it whose files can be replaced one at a time, and a headless session
// that writes nowhere else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/session.hpp"

namespace fuzz {

/// The process's scratch folder under $TMPDIR (or /tmp), made on first use.
const std::string& scratchDir();

/// A copy of the shipped content under the scratch folder: every file is a link to the
/// original until replace() writes over it. Made on first use.
const std::string& contentCopy();

/// Writes `bytes` over `relative` (e.g. "scene/level01.scene") in the content copy.
void replace(const std::string& relative, std::string_view bytes);
/// Puts the shipped file back (a link to the original).
void restore(const std::string& relative);

/// Writes a file below the scratch folder (parents made) and returns its path.
std::string writeScratch(const std::string& relative, std::string_view bytes);

/// A headless session on the content copy: settings in memory, the gallery in the scratch
/// folder, no log lines on the terminal, a 270 x 480 screen.
tossaro::SessionConfig sessionConfig();

inline std::string_view asText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Starts the level with a tap and throws its first throwable, if one gets ready, the way a
/// player does (a press on it, a drag up and to the right, into the level, and a release); plays
/// on while it flies.
void throwFirstThrowable(tossaro::Session& session);

/// Ends the process with a message on stderr; libFuzzer saves the input that got here.
[[noreturn]] void fail(const std::string& message);

} // namespace fuzz
