#pragma once
// The trace: JSON lines, one per event, each with the frame number and a kind.
// It is the black-box interface of headless runs; tests and tools read it.
// Output is deterministic: same scene, input and seed give the same bytes.

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/log.hpp"

namespace host {

class Trace {
public:
    /// Writes to a file; an empty path keeps the lines in memory only. When the file cannot be
    /// opened, ok() is false and error() says why.
    explicit Trace(const std::string& path = {});
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void setFrame(uint64_t frame) { frame_ = frame; }

    void log(LogLevel level, const std::string& text);
    void scene(int index, const std::string& name);
    void setting(const std::string& key, int32_t value);
    void analytics(const std::string& name, double value,
                   const std::map<std::string, std::string>& params);
    void sound(const std::string& source, const std::string& clip);
    void vibrate();
    /// An advert notification ("loaded", "closed", ...) of the advert at this placement.
    void ad(const std::string& placement, const std::string& notification);
    /// A screenshot or gallery image written to this path.
    void screenshot(const std::string& path);
    /// Any other kind: `fieldsJson` is a JSON object whose members follow frame and kind.
    void raw(const std::string& kind, const std::string& fieldsJson);

    /// Every line written so far (also kept when writing to a file).
    const std::vector<std::string>& lines() const { return lines_; }
    /// False once the file could not be opened or a line could not be written to it. The first
    /// failed write is logged as an error; the file is not written after it (lines() still
    /// grows).
    bool ok() const { return ok_; }
    /// Why the file failed ("" while ok()).
    const std::string& error() const { return error_; }

private:
    /// Writes one finished line (a JSON object without a line break).
    void write(std::string text);
    /// The members in `membersJson` (a JSON object) after frame and kind.
    void emit(const std::string& kind, const std::string& membersJson);

    std::string path_;
    std::ofstream file_;
    bool ok_ = true;
    std::string error_;
    uint64_t frame_ = 0;
    std::vector<std::string> lines_;
    int logListener_ = 0;
};

} // namespace host
