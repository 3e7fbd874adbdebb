#include "host/services/trace.hpp"

#include <nlohmann/json.hpp>

namespace host {

using nlohmann::ordered_json;

Trace::Trace(const std::string& path) {
    if (!path.empty()) {
        file_.open(path, std::ios::binary | std::ios::trunc);
        ok_ = file_.is_open();
    }
    logListener_ = log::addListener([this](const LogLine& l) { log(l.level, l.text); });
}

Trace::~Trace() {
    log::removeListener(logListener_);
}

void Trace::emit(const std::string& kind, const std::string& membersJson) {
    ordered_json line;
    line["frame"] = frame_;
    line["kind"] = kind;
    if (!membersJson.empty()) {
        ordered_json members = ordered_json::parse(membersJson);
        for (auto& [k, v] : members.items())
            line[k] = v;
    }
    std::string text = line.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    lines_.push_back(text);
    if (file_.is_open()) {
        file_ << text << '\n';
        file_.flush();
    }
}

void Trace::log(LogLevel level, const std::string& text) {
    ordered_json m;
    m["level"] = logLevelName(level);
    m["text"] = text;
    emit("log", m.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

void Trace::scene(int index, const std::string& name) {
    ordered_json m;
    m["index"] = index;
    m["name"] = name;
    emit("scene", m.dump());
}

void Trace::setting(const std::string& key, int32_t value) {
    ordered_json m;
    m["key"] = key;
    m["value"] = value;
    emit("setting", m.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

void Trace::analytics(const std::string& name, double value,
                      const std::map<std::string, std::string>& params) {
    ordered_json m;
    m["name"] = name;
    m["value"] = value;
    m["params"] = ordered_json::object();
    for (auto& [k, v] : params)
        m["params"][k] = v;
    emit("analytics", m.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

void Trace::sound(const std::string& source, const std::string& clip) {
    ordered_json m;
    m["source"] = source;
    m["clip"] = clip;
    emit("sound", m.dump());
}

void Trace::vibrate() {
    emit("vibrate", {});
}

void Trace::ad(const std::string& placement, const std::string& notification) {
    ordered_json m;
    m["placement"] = placement;
    m["notification"] = notification;
    emit("ad", m.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

void Trace::screenshot(const std::string& path) {
    ordered_json m;
    m["path"] = path;
    emit("screenshot", m.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

void Trace::raw(const std::string& kind, const std::string& fieldsJson) {
    emit(kind, fieldsJson);
}

} // namespace host
