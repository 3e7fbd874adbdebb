/*
 * Turns events into compact JSON lines, keeps them in memory and, given a path, also writes them
 * to a file. An event method starts an object with the current frame and its kind, adds its
 * members, and hands the serialised text to write(), which alone appends to the file and to
 * lines_. Log messages take the same path through a listener held from construction to
 * destruction.
 */
#include "host/services/trace.hpp"

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

namespace host {

using nlohmann::ordered_json;

Trace::Trace(const std::string& path) : path_(path) {
    if (!path.empty()) {
        // A stream reports failure without a reason, so errno is cleared first; a stale value
        // would otherwise be given as the cause.
        errno = 0;
        file_.open(path, std::ios::binary | std::ios::trunc);
        ok_ = file_.is_open();
        if (!ok_) error_ = errno ? std::strerror(errno) : "cannot be opened";
    }
    logListener_ = log::addListener([this](const LogLine& l) { log(l.level, l.text); });
}

Trace::~Trace() {
    log::removeListener(logListener_);
}

namespace {
// Every line starts with the frame and the kind; the members follow in the order added.
ordered_json lineOf(uint64_t frame, const char* kind) {
    ordered_json line;
    line["frame"] = frame;
    line["kind"] = kind;
    return line;
}
// Indent -1 keeps the object on one line, with line breaks inside strings escaped. Invalid UTF-8
// becomes U+FFFD, where the default handler would throw.
std::string text(const ordered_json& line) {
    return line.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}
} // namespace

void Trace::write(std::string line) {
    bool failed = false;
    if (file_.is_open()) {
        errno = 0;
        file_ << line << '\n';
        // Flushing per line makes a failed write show up here, with the line that caused it.
        file_.flush();
        if (!file_) {
            // A full disk, a lost device: said once; the lines written so far stay in the file.
            failed = true;
            ok_ = false;
            error_ = errno ? std::strerror(errno) : "write failed";
            file_.close();
        }
    }
    lines_.push_back(std::move(line));
    // Logging comes last because it may re-enter write() through the listener: by now the file is
    // closed and the line stored, so the nested call just adds to lines_.
    if (failed)
        log::error("The trace " + path_ + " could not be written (" + error_ +
                   "); the trace file is incomplete");
}

void Trace::emit(const std::string& kind, const std::string& membersJson) {
    ordered_json line = lineOf(frame_, kind.c_str());
    if (!membersJson.empty()) {
        // Malformed JSON throws here. A member called "frame" or "kind" replaces that value in its
        // original position.
        ordered_json members = ordered_json::parse(membersJson); // kept alive for items()
        for (auto& [k, v] : members.items())
            line[k] = v;
    }
    write(text(line));
}

void Trace::log(LogLevel level, const std::string& message) {
    ordered_json line = lineOf(frame_, "log");
    line["level"] = logLevelName(level);
    line["text"] = message;
    write(text(line));
}

void Trace::scene(int index, const std::string& name) {
    ordered_json line = lineOf(frame_, "scene");
    line["index"] = index;
    line["name"] = name;
    write(text(line));
}

void Trace::setting(const std::string& key, int32_t value) {
    ordered_json line = lineOf(frame_, "setting");
    line["key"] = key;
    line["value"] = value;
    write(text(line));
}

void Trace::analytics(const std::string& name, double value,
                      const std::map<std::string, std::string>& params) {
    ordered_json line = lineOf(frame_, "analytics");
    line["name"] = name;
    line["value"] = value;
    // Set beforehand so that empty params give {}; the map's key order keeps the output
    // repeatable.
    line["params"] = ordered_json::object();
    for (auto& [k, v] : params)
        line["params"][k] = v;
    write(text(line));
}

void Trace::sound(const std::string& source, const std::string& clip) {
    ordered_json line = lineOf(frame_, "sound");
    line["source"] = source;
    line["clip"] = clip;
    write(text(line));
}

void Trace::vibrate() {
    write(text(lineOf(frame_, "vibrate")));
}

void Trace::ad(const std::string& placement, const std::string& notification) {
    ordered_json line = lineOf(frame_, "ad");
    line["placement"] = placement;
    line["notification"] = notification;
    write(text(line));
}

void Trace::screenshot(const std::string& path) {
    ordered_json line = lineOf(frame_, "screenshot");
    line["path"] = path;
    write(text(line));
}

void Trace::raw(const std::string& kind, const std::string& fieldsJson) {
    emit(kind, fieldsJson);
}

} // namespace host
