// Writes the seed corpus of every harness from the shipped content (and a few inputs made
// here, for the surfaces the content has no files of): make_fuzz_seeds <content-dir> <out-dir>.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "host/log.hpp"
#include "host/store/analytics_queue.hpp"
#include "host/store/settings_store.hpp"

namespace fs = std::filesystem;

namespace {

constexpr size_t kWavHeadBytes = 4096; // enough for every chunk header of a shipped clip
constexpr size_t kMaxTokenBytes = 64;  // libFuzzer refuses a dictionary with longer entries

// The file is read whole and then cut to the first limit bytes; the default npos keeps everything.
// A path that cannot be opened gives an empty string rather than an error.
std::string readFile(const fs::path& p, size_t limit = std::string::npos) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str().substr(0, limit);
}

// Parent folders are made on demand, so callers name the target path and never prepare a corpus
// folder. An existing file is overwritten, and the temporary stream is closed by the end of its
// statement.
void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Takes only the files directly in the folder, under their own names. The extension is compared
// exactly, with its dot and in its case, and a missing folder throws.
void copyAll(const fs::path& from, const std::string& extension, const fs::path& to,
             size_t limit = std::string::npos) {
    for (const fs::directory_entry& e : fs::directory_iterator(from))
        if (e.path().extension() == extension)
            write(to / e.path().filename(), readFile(e.path(), limit));
}

// Each script has to be valid JSON: main writes them out as seeds and also parses them, without
// catching an error, for dictionary tokens. Between them they place the pointer by x/y and by
// wx/wy; the last is the empty script.
const char* const kInputScripts[] = {
    R"([{"frame": 5, "type": "press", "x": 270, "y": 480},
        {"frame": 6, "type": "release", "x": 270, "y": 480},
        {"frame": 20, "type": "press", "wx": -3.7, "wy": -1.8},
        {"frame": 24, "type": "move", "wx": -2.3, "wy": -0.4},
        {"frame": 26, "type": "release", "wx": -2.3, "wy": -0.4},
        {"frame": 60, "type": "key_down", "key": "R"},
        {"frame": 61, "type": "key_up", "key": "R"}])",
    R"([{"frame": 2, "type": "touch_down", "x": 100, "y": 200, "id": 3},
        {"frame": 3, "type": "touch_move", "x": 140, "y": 260, "id": 3},
        {"frame": 4, "type": "touch_up", "x": 140, "y": 260, "id": 3},
        {"frame": 8, "type": "right_down", "x": 10, "y": 10},
        {"frame": 9, "type": "right_up", "x": 10, "y": 10},
        {"frame": 10, "type": "key_down", "key": "Escape"},
        {"frame": 12, "type": "key_down", "key": "7"}])",
    R"([])",
};

// Both layouts of the settings text are here: items separated by commas on one line, and items on
// lines of their own with a comment between them.
const char* const kAdTexts[] = {
    "fill=0.5,latency=2,countdown=3,validate=0",
    "interstitial=a,rewarded=b\n# comment\nfill=0\n",
    "latency=0,countdown=0",
};

// Goes through the game's own store classes, so a seed has the tables and rows they really write.
// An old file is removed first, since opening it again would add to its contents.
void writeDatabase(const fs::path& p, int settings, int events, bool wal) {
    std::error_code ec;
    fs::remove(p, ec);
    fs::create_directories(p.parent_path());
    {
        // The inner scope closes the queue, the store and then the connection before the function
        // returns, so the seed on disk is finished by then.
        host::Database db(p.string());
        host::SettingsStore store(db);
        for (int i = 0; i < settings; ++i)
            store.set("level" + std::to_string(i), i * 3);
        host::AnalyticsQueue queue(db);
        for (int i = 0; i < events; ++i)
            queue.append("level_start", i, "{\"level\":\"" + std::to_string(i) + "\"}");
        // A file left in WAL mode, as another build of the game might leave it.
        if (wal) sqlite3_exec(db.handle(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
}

// Every member name and string of a document, as libFuzzer dictionary tokens: the mutations
// then make names the loader knows (component types, fields, templates) instead of noise.
void collectTokens(const nlohmann::json& j, std::set<std::string>& out) {
    // Numbers, booleans and null match no branch and are skipped. The set keeps one copy of a name
    // however many documents use it.
    if (j.is_object()) {
        for (auto& [key, value] : j.items()) {
            // dump() keeps the JSON quotes and escapes, so the key type becomes the six bytes
            // "type", which a mutation can insert as a whole string.
            out.insert(nlohmann::json(key).dump());
            collectTokens(value, out);
        }
    } else if (j.is_array()) {
        for (const nlohmann::json& e : j)
            collectTokens(e, out);
    } else if (j.is_string()) {
        out.insert(j.dump());
    }
}

// One quoted entry a line, in the order of the set. The json flag adds the punctuation and edge
// values that only suit harnesses reading JSON.
void writeDictionary(const fs::path& p, const std::set<std::string>& tokens, bool json = true) {
    std::string text;
    for (const std::string& t : tokens) {
        // Measured before escaping, because an escape such as \xC3 stands for a single byte of the
        // token. Longer tokens are left out, not cut.
        if (t.size() > kMaxTokenBytes) continue;
        // Quotes and backslashes escaped, bytes outside printable ASCII as \xNN.
        std::string escaped;
        // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
        // print as eight hex digits. As it is, a UTF-8 é becomes \xC3\xA9, and each escape fills
        // hex exactly, four characters and the terminator.
        for (unsigned char c : t) {
            char hex[5];
            if (c == '"' || c == '\\') {
                escaped += '\\';
                escaped += static_cast<char>(c);
            } else if (c < 0x20 || c >= 0x7f) {
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                escaped += hex;
            } else {
                escaped += static_cast<char>(c);
            }
        }
        // The outer quotes belong to the dictionary format and the token's own are escaped within
        // them: "type" is written as "\"type\"".
        text += "\"" + escaped + "\"\n";
    }
    // The numbers sit at the edges of the C++ types: 1e39 is too large for a float, 1e-45 is about
    // the smallest one above zero, and 2147483648 is one more than a 32-bit int holds.
    if (json)
        for (const char* punctuation : {"{", "}", "[", "]", ":", ",", "true", "false", "null", "-1",
                                        "0", "1e39", "1e-45", "NaN", "2147483648", "-0.0"})
            text += "\"" + std::string(punctuation) + "\"\n";
    write(p, text);
}

// A small, half-transparent image, so that the decoder also meets an alpha channel. The surface is
// freed whether or not saving worked; on false the caller reads the reason from SDL_GetError.
bool writePng(const fs::path& p) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 6, 4, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 90, 180));
    bool ok = IMG_SavePNG(s, p.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

} // namespace

// Each harness gets a folder of seeds under OUT_DIR, and those with a vocabulary worth teaching
// also a <harness>.dict beside it. Returns 2 for wrong arguments and 1 when the PNG cannot be
// written.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CONTENT_DIR OUT_DIR\n");
        return 2;
    }
    host::log::setStderr(false);
    const fs::path content = argv[1];
    const fs::path out = argv[2];
    std::error_code ec;
    // Everything under OUT_DIR is deleted, so seeds of content that is gone do not linger; never
    // point it at a folder holding anything else. A folder that does not exist yet is no error.
    fs::remove_all(out, ec);

    // Scenes hold templates' names and templates hold scenes' fields: one dictionary for all.
    std::set<std::string> contentTokens;
    for (const char* folder : {"scene", "template", "record", "anim"})
        for (const char* extension : {".scene", ".json"})
            for (const fs::directory_entry& e : fs::directory_iterator(content / folder))
                if (e.path().extension() == extension) {
                    // Parsing without exceptions gives a discarded value for a broken document,
                    // which then adds no tokens but does not stop the run.
                    nlohmann::json doc = nlohmann::json::parse(readFile(e.path()), nullptr, false);
                    if (!doc.is_discarded()) collectTokens(doc, contentTokens);
                }
    for (const char* harness : {"scene", "template", "record", "anim", "scene_list"})
        writeDictionary(out / (std::string(harness) + ".dict"), contentTokens);

    copyAll(content / "scene", ".scene", out / "scene");
    copyAll(content / "template", ".json", out / "template");
    copyAll(content / "record", ".json", out / "record");
    copyAll(content / "anim", ".json", out / "anim");
    write(out / "scene_list" / "scenes.json", readFile(content / "scenes.json"));
    // The headers are what the reader looks at; the samples of a long clip only slow it down.
    copyAll(content / "sound", ".wav", out / "wav", kWavHeadBytes);
    copyAll(content / "sprite", ".svg", out / "image");
    // The sprites copied above are all SVG, and the image harness takes its PNG path only for
    // input with a PNG signature, so one is made here.
    if (!writePng(out / "image" / "tiny.png")) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write a PNG: %s\n", SDL_GetError());
        return 1;
    }
    // The words the size readers look for: SVG size attributes and units, PNG chunk names.
    std::set<std::string> imageTokens = {"width=\"", "height=\"", "viewBox=\"", "px",   "pt", "pc",
                                         "mm",       "cm",        "in",         "em",   "ex", "%",
                                         "<svg ",    "IHDR",      "IDAT",       "IEND", "e9", "-"};
    writeDictionary(out / "image.dict", imageTokens, false);

    int n = 0;
    for (const char* script : kInputScripts)
        write(out / "input_script" / ("script" + std::to_string(++n) + ".json"), script);
    std::set<std::string> scriptTokens;
    for (const char* script : kInputScripts)
        collectTokens(nlohmann::json::parse(script), scriptTokens);
    // These complete the event types and key names the scripts leave out. Those already collected
    // cost nothing, as the set drops repeats.
    for (const char* name :
         {"move", "touch_down", "touch_move", "touch_up", "key_up", "right_down", "right_up",
          "C",    "Space",      "1",          "2",        "3",      "4",          "5",
          "6",    "7",          "Left",       "Right",    "Up",     "Down",       "Enter"})
        scriptTokens.insert(nlohmann::json(name).dump());
    writeDictionary(out / "input_script.dict", scriptTokens);

    write(out / "ads" / "ads.cfg", readFile(content / "ads.cfg"));
    // Counting starts again, giving ads1.cfg to ads3.cfg next to the shipped ads.cfg.
    n = 0;
    for (const char* text : kAdTexts)
        write(out / "ads" / ("ads" + std::to_string(++n) + ".cfg"), text);
    // The four files differ in what a reader meets: no rows, settings alone, settings with queued
    // events, and both in a file marked for WAL.
    writeDatabase(out / "settings_store" / "empty.db", 0, 0, false);
    writeDatabase(out / "settings_store" / "settings.db", 12, 0, false);
    writeDatabase(out / "settings_store" / "events.db", 3, 20, false);
    writeDatabase(out / "settings_store" / "wal.db", 4, 2, true);
    return 0;
}
