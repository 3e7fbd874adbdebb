// The health of the whole level set in one table: for each level of the run, its throwable,
// checks and props, whether the solver finds a win (and how long it searches), how forgiving the
// recorded moves are, whether the level stays winnable after a miss, whether the recorded win
// holds on every tested screen, the share of random throws that earn a check, and the search's
// effort (see searchEffort). Also draws the difficulty curve (random-throw share and search
// effort, one point a level) as a PNG.
//
//   level_report [-j N] [--recorded] [--samples N] [--seed N] [--content DIR]
//                [--plot FILE] [--table FILE] [scene ...]
//
// Every level of the run by default, in run order. The search from scratch writes each solved
// level's effort beside its recorded solution (solution/<scene>.search.json); --recorded
// measures the recorded solutions only and does not search (the search is the dearest part), and
// reads the effort from there instead: a level without figures, or whose files or search
// settings changed since, shows as missing or stale (that breaks no rule). --samples is the
// number of random throws at each check a throw earns (default 400), drawn from --seed (default
// 1). --plot writes the curve (default level_report.png), --table a copy of the table.
// Levels run in child processes (the engine keeps process-wide state), -j at a time (default:
// one per core), and share the cores for the plays they fork. Progress goes to stderr.
// Exit code 1 when a level breaks a rule: no recorded win, an unfair recorded move, a level lost
// after a miss (or no near miss of the recorded move that fails), or a recorded win lost on a
// tested screen. A level whose search finds no win shows NO but breaks no rule by that: the
// recorded solution is the one the tests replay.

#include <SDL.h>
#include <SDL_image.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/child_pool.hpp"
#include "app/level_solver.hpp"
#include "app/session.hpp"
#include "host/draw/text_cache.hpp"

namespace {

using nlohmann::json;
using tossaro::Margin;
using tossaro::Swipe;

struct Config {
    tossaro::SolverOptions solver;
    bool recordedOnly = false;
    int samples = 400;
    uint64_t seed = 1;
    std::string plotPath = "level_report.png";
    std::string tablePath;
};
Config gConfig;

std::string format(const char* f, auto... args) {
    static_assert((!std::is_same_v<decltype(args), std::string> && ...), "pass c_str()");
    char buf[512];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

// What a level is made of, read from its scene file.
struct Makeup {
    std::string throwable; // the first throwable's template, and the second's when it differs
    int checks = 0;
    std::set<std::string> props;
};

// The level's frame (camera, platform, floor, HUD, ...) is in every level: not a prop.
const std::set<std::string> kFrameTemplates = {
    "main_camera", "audio_manager", "platform",  "floor",       "knife_floor",
    "hud",         "hint",          "miss_puff", "target_mark", "quit_dialog"};
// Props placed as components rather than through a template, named like their templates; and
// the variants of one prop under one name.
const std::map<std::string, std::string> kPropComponents = {{"Stick", "bar"},
                                                            {"Balloon", "hot_air_balloon"},
                                                            {"Arrowing", "arrow"},
                                                            {"Berg", "berg_block"},
                                                            {"Ventilator", "fan"},
                                                            {"Saw", "saw"},
                                                            {"Ice", "ice_block"},
                                                            {"Chameleon", "chameleon_plank"},
                                                            {"Rotation", "rotor"},
                                                            {"Unbrella", "umbrella"},
                                                            {"ResetCoins", "coin"},
                                                            {"ResetBalloon", "balloon"},
                                                            {"FireBalloon", "fire_balloon"},
                                                            {"ResetMailbox", "mailbox"},
                                                            {"WoolenBall", "woolen_ball"},
                                                            {"RuntimeRope", "rope"},
                                                            {"RopeCutter", "rope_cutter"}};
const std::map<std::string, std::string> kPropVariants = {
    {"balloon_blue", "balloon"},     {"balloon_pink", "balloon"}, {"balloon_yellow", "balloon"},
    {"umbrella_broken", "umbrella"}, {"ice_peg", "ice_block"},    {"berg_block", "berg_block"}};

void collect(const json& object, Makeup& m, const std::string& contentDir, int depth) {
    if (!object.is_object() || depth > 8) return;
    if (auto t = object.find("template"); t != object.end() && t->is_string()) {
        std::string name = t->get<std::string>();
        if (!kFrameTemplates.count(name)) {
            auto v = kPropVariants.find(name);
            m.props.insert(v == kPropVariants.end() ? name : v->second);
        }
        // What the template itself holds (a component that names a prop).
        std::ifstream in(contentDir + "/template/" + name + ".json");
        json inner = json::parse(in, nullptr, false);
        if (!inner.is_discarded()) collect(inner, m, contentDir, depth + 1);
    }
    if (auto cs = object.find("components"); cs != object.end() && cs->is_array())
        for (const json& c : *cs) {
            std::string type = c.value("type", "");
            if (auto p = kPropComponents.find(type); p != kPropComponents.end())
                m.props.insert(p->second);
            if (type == "GameManager") {
                m.checks = c.value("checkCount", 0);
                std::string first = c.value("item", ""), second = c.value("item2", "");
                m.throwable = second.empty() || second == first ? first : first + "+" + second;
            }
        }
    for (const char* list : {"children", "objects"})
        if (auto ch = object.find(list); ch != object.end() && ch->is_array())
            for (const json& c : *ch)
                collect(c, m, contentDir, depth + 1);
}

Makeup makeupOf(const std::string& scenePath, const std::string& contentDir) {
    Makeup m;
    std::ifstream in(scenePath);
    json scene = json::parse(in, nullptr, false);
    if (!scene.is_discarded()) collect(scene, m, contentDir, 0);
    return m;
}

// One level's measures, handed from its child process as JSON.
json measureLevel(const std::string& scene, const std::string& scenePath) {
    const tossaro::PlayOptions& play = gConfig.solver.play;
    json out;
    Makeup m = makeupOf(scenePath, play.contentDir);
    out["throwable"] = m.throwable;
    out["checks"] = m.checks;
    out["props"] = m.props;
    std::vector<std::string> problems;

    if (!gConfig.recordedOnly) {
        // The search's processor time, its forked plays' included (each is waited for), is what
        // it costs whatever else the machine runs; the wall time is what a designer waits.
        auto cpu = [] {
            double seconds = 0;
            for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
                rusage u{};
                getrusage(who, &u);
                seconds += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
            }
            return seconds;
        };
        const double cpuStart = cpu();
        auto start = std::chrono::steady_clock::now();
        std::optional<tossaro::Solution> found = tossaro::solveLevel(scene, gConfig.solver);
        out["solved"] = found.has_value();
        out["searchSeconds"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out["searchCpu"] = cpu() - cpuStart;
        out["plays"] = found ? found->trials : 0;
        if (found) {
            out["effort"] = tossaro::searchEffort(found->effort);
            out["effortState"] = "searched";
            if (!tossaro::writeSearchEffort(scene, *found, gConfig.solver))
                problems.push_back("could not write " +
                                   tossaro::searchEffortPath(scene, play.contentDir));
        } else {
            out["effortState"] = "unsolved";
        }
    } else {
        tossaro::StoredEffort stored = tossaro::readSearchEffort(scene, gConfig.solver);
        using State = tossaro::StoredEffort::State;
        const char* states[] = {"fresh", "missing", "stale", "unreadable"};
        out["effortState"] = states[static_cast<int>(stored.state)];
        if (stored.state == State::Fresh) out["effort"] = stored.total();
        if (!stored.why.empty()) out["effortWhy"] = stored.why;
    }

    // The rules are kept by the recorded solution: the one the tests replay.
    const std::string path = play.contentDir + "/solution/" + scene + ".json";
    std::vector<tossaro::ScriptedEvent> events;
    if (std::filesystem::exists(path)) events = tossaro::loadInputScript(path);
    const bool recordedWins =
        !events.empty() && tossaro::replayWinFrame(scene, events, 60 * 60, play.contentDir) >= 0;
    out["recorded"] = recordedWins;
    if (!recordedWins)
        problems.push_back(events.empty() ? "no recorded solution" : "the recorded win is lost");

    std::vector<Swipe> swipes;
    if (recordedWins) swipes = tossaro::swipesOf(scene, events, play);
    // The least forgiving recorded move sets the level's margin.
    double close = 1.0, wide = 1.0;
    bool fair = recordedWins && !swipes.empty();
    if (recordedWins) {
        tossaro::PlayResult recorded = tossaro::play(scene, swipes, play);
        for (size_t i = 0; i < swipes.size(); ++i) {
            const bool prepares = i < recorded.outcomes.size() &&
                                  recorded.outcomes[i] == tossaro::ThrowOutcome::Settled;
            std::vector<Swipe> after;
            if (prepares) after.assign(swipes.begin() + long(i) + 1, swipes.end());
            Margin mg = tossaro::measureMargin(
                scene, std::vector<Swipe>(swipes.begin(), swipes.begin() + long(i)), swipes[i],
                play, false, after);
            close = std::min(close, mg.closeShare());
            wide = std::min(wide, mg.wideShare());
            if (!tossaro::isFair(mg)) {
                fair = false;
                problems.push_back(format("move %zu is unfair", i + 1));
            }
        }
    }
    out["close"] = recordedWins ? close : 0.0;
    out["wide"] = recordedWins ? wide : 0.0;
    out["fair"] = fair;

    // A careless throw and a near miss, each followed by the recorded moves.
    int misses = 0, wonAfter = 0;
    if (recordedWins) {
        std::vector<Swipe> tried = tossaro::missesFor(scene, swipes, play);
        for (const Swipe& miss : tried) {
            tossaro::MissCheck c = tossaro::checkAfterMiss(scene, miss, swipes, play);
            if (!c.missFailed) continue;
            ++misses;
            if (c.won) ++wonAfter;
        }
        if (wonAfter < misses) problems.push_back("lost after a miss");
        if (tried.size() < 2) problems.push_back("no near miss of the recorded move resets");
    }
    out["misses"] = misses;
    out["wonAfterMiss"] = wonAfter;

    std::vector<bool> screens;
    for (tossaro::ScreenShape shape : tossaro::kTestedScreens) {
        bool w = !events.empty() &&
                 tossaro::replayWinFrame(scene, events, 60 * 60, play.contentDir, shape) >= 0;
        screens.push_back(w);
        if (!w && recordedWins)
            problems.push_back(format("not won at %dx%d", shape.width, shape.height));
    }
    out["screens"] = screens;

    // Random throws at every check a throw earns, each after the recorded moves before it (a
    // level won by cuts alone: from its start), pooled.
    int randomCounted = 0, randomTotal = 0;
    std::vector<size_t> throwsAt;
    for (size_t i = 0; i < swipes.size(); ++i)
        if (!swipes[i].isCut()) throwsAt.push_back(i);
    if (throwsAt.empty()) throwsAt.push_back(0);
    for (size_t i : throwsAt) {
        std::vector<Swipe> before(swipes.begin(),
                                  swipes.begin() + long(std::min(i, swipes.size())));
        tossaro::RandomThrows r =
            tossaro::randomThrows(scene, before, gConfig.samples, gConfig.seed + i, gConfig.solver);
        randomCounted += r.counted;
        randomTotal += r.total;
    }
    out["randomCounted"] = randomCounted;
    out["randomTotal"] = randomTotal;
    out["problems"] = problems;
    return out;
}

std::string screenHeader() {
    std::string h;
    for (tossaro::ScreenShape s : tossaro::kTestedScreens)
        h += format(" %9s", format("%dx%d", s.width, s.height).c_str());
    return h;
}

std::string tableHeader() {
    return format("%3s %-8s %-12s %6s  %-16s %11s %7s%s  %-19s %10s  %s\n", "#", "level",
                  "throwable", "checks", "solved", "close/wide", "a miss", screenHeader().c_str(),
                  "random throws", "effort", "props");
}

// The level's search effort, or why there is none: "missing" (never searched), "stale" (its
// files or the search's settings changed since), "unreadable", "-" (unsolved or unmeasured).
bool hasEffort(const json& r) {
    return r.contains("effort");
}
double effortOf(const json& r) {
    return r["effort"].get<double>();
}

std::string effortCell(const json& r) {
    if (hasEffort(r)) return format(effortOf(r) < 10 ? "%.1f" : "%.0f", effortOf(r));
    const std::string state = r.value("effortState", "");
    return state == "missing" || state == "stale" || state == "unreadable" ? state : "-";
}

std::string tableRow(size_t position, const std::string& scene, const json& r) {
    std::string props;
    for (const auto& p : r["props"]) {
        if (!props.empty()) props += ',';
        props += p.get<std::string>();
    }
    if (props.empty()) props = "-";
    std::string solved = "(recorded)";
    if (r.contains("solved"))
        solved = format("%s %.0f s %.0f cpu", r["solved"].get<bool>() ? "yes" : "NO",
                        r["searchSeconds"].get<double>(), r["searchCpu"].get<double>());
    std::string margin =
        r["recorded"].get<bool>()
            ? format("%3.0f/%3.0f%%%s", 100 * r["close"].get<double>(),
                     100 * r["wide"].get<double>(), r["fair"].get<bool>() ? "" : "!")
            : std::string("-");
    std::string miss = format("%d/%d", r["wonAfterMiss"].get<int>(), r["misses"].get<int>());
    std::string screens;
    for (const auto& w : r["screens"])
        screens += format(" %9s", w.get<bool>() ? "won" : "LOST");
    const int total = r["randomTotal"].get<int>();
    std::string random =
        format("%5.1f%% %d/%d", total ? 100.0 * r["randomCounted"].get<int>() / total : 0.0,
               r["randomCounted"].get<int>(), total);
    std::string line =
        format("%3zu %-8s %-12s %6d  %-16s %11s %7s%s  %-19s %10s  %s", position, scene.c_str(),
               r["throwable"].get<std::string>().c_str(), r["checks"].get<int>(), solved.c_str(),
               margin.c_str(), miss.c_str(), screens.c_str(), random.c_str(), effortCell(r).c_str(),
               props.c_str());
    for (const auto& p : r["problems"])
        line += "  [" + p.get<std::string>() + "]";
    return line + "\n";
}

double randomShare(const json& r) {
    const int total = r["randomTotal"].get<int>();
    return total ? double(r["randomCounted"].get<int>()) / total : 0.0;
}

// The difficulty curve: the random-throw share (left axis, per cent) and the search's effort
// (right axis, logarithmic), one point a level in run order; a level that breaks a rule is drawn
// red, and a level without fresh effort figures has no effort point.
bool drawPlot(const std::string& path, const std::vector<json>& rows) {
    constexpr int kW = 1200, kH = 640, kLeft = 90, kRight = 90, kTop = 60, kBottom = 80;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        SDL_FreeSurface(surface);
        return false;
    }
    bool ok = true;
    {
        host::TextCache text(r, host::TextCache::defaultFontPath());
        auto label = [&](const std::string& s, int x, int y, host::TextAlign align,
                         SDL_Color c = {40, 40, 40, 255}, int size = 16) {
            host::TextCache::Rendered t = text.get(s, size, align, 0);
            if (!t.texture) return;
            SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
            int left = align == host::TextAlign::Left    ? x
                       : align == host::TextAlign::Right ? x - t.width
                                                         : x - t.width / 2;
            SDL_Rect dst{left, y - t.height / 2, t.width, t.height};
            SDL_RenderCopy(r, t.texture, nullptr, &dst);
        };
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
        SDL_RenderClear(r);
        const int plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
        const size_t n = rows.size();
        auto xOf = [&](size_t i) {
            return kLeft + static_cast<int>((i + 0.5) * plotW / std::max<size_t>(n, 1));
        };
        double top = 0.1;
        for (const json& row : rows)
            top = std::max(top, randomShare(row));
        top = std::ceil(top * 10.0) / 10.0; // a whole ten per cent
        auto yOfShare = [&](double s) { return kTop + plotH - static_cast<int>(s / top * plotH); };
        // Effort is at least 1 (the first try wins): whole powers of ten around the figures.
        double leastEffort = 0, mostEffort = 0;
        for (const json& row : rows)
            if (hasEffort(row)) {
                const double e = std::max(1.0, effortOf(row));
                leastEffort = leastEffort > 0 ? std::min(leastEffort, e) : e;
                mostEffort = std::max(mostEffort, e);
            }
        const bool anyEffort = mostEffort > 0;
        const double logBottom = anyEffort ? std::floor(std::log10(leastEffort)) : 0.0;
        const double logTop =
            anyEffort ? std::max(logBottom + 1.0, std::ceil(std::log10(mostEffort))) : 1.0;
        auto yOfEffort = [&](double e) {
            double l = std::clamp(std::log10(std::max(e, 1.0)), logBottom, logTop);
            return kTop + plotH - static_cast<int>((l - logBottom) / (logTop - logBottom) * plotH);
        };

        // Grid and axes.
        for (int k = 0; k <= 10; ++k) {
            int y = kTop + plotH - k * plotH / 10;
            SDL_SetRenderDrawColor(r, 225, 225, 225, 255);
            SDL_RenderDrawLine(r, kLeft, y, kLeft + plotW, y);
            label(format("%.0f%%", 100.0 * top * k / 10), kLeft - 8, y, host::TextAlign::Right,
                  {30, 90, 200, 255});
        }
        if (anyEffort)
            for (double l = logBottom; l <= logTop + 1e-9; l += 1.0)
                label(format("%.0f", std::pow(10.0, l)), kLeft + plotW + 8,
                      yOfEffort(std::pow(10.0, l)), host::TextAlign::Left, {210, 110, 20, 255});
        SDL_SetRenderDrawColor(r, 60, 60, 60, 255);
        SDL_RenderDrawLine(r, kLeft, kTop, kLeft, kTop + plotH);
        SDL_RenderDrawLine(r, kLeft, kTop + plotH, kLeft + plotW, kTop + plotH);
        SDL_RenderDrawLine(r, kLeft + plotW, kTop, kLeft + plotW, kTop + plotH);
        for (size_t i = 0; i < n; ++i) {
            int x = xOf(i);
            SDL_RenderDrawLine(r, x, kTop + plotH, x, kTop + plotH + 5);
            if (i % 5 == 4 || i == 0)
                label(std::to_string(i + 1), x, kTop + plotH + 16, host::TextAlign::Center);
        }
        label("level in run order", kLeft + plotW / 2, kH - 40, host::TextAlign::Center);
        label("Difficulty of the level set", kW / 2, 22, host::TextAlign::Center, {20, 20, 20, 255},
              22);
        label("share of random throws that earn a check", kLeft, kTop - 18, host::TextAlign::Left,
              {30, 90, 200, 255});
        if (anyEffort)
            label("search effort: expected tries to a win, summed over the moves (log)",
                  kLeft + plotW, kTop - 18, host::TextAlign::Right, {210, 110, 20, 255});

        // The two curves: lines between neighbours, a dot a level.
        auto dot = [&](int x, int y, int radius) {
            SDL_Rect d{x - radius, y - radius, 2 * radius + 1, 2 * radius + 1};
            SDL_RenderFillRect(r, &d);
        };
        if (anyEffort) {
            SDL_SetRenderDrawColor(r, 230, 140, 50, 255);
            for (size_t i = 0; i + 1 < n; ++i)
                if (hasEffort(rows[i]) && hasEffort(rows[i + 1]))
                    SDL_RenderDrawLine(r, xOf(i), yOfEffort(effortOf(rows[i])), xOf(i + 1),
                                       yOfEffort(effortOf(rows[i + 1])));
            SDL_SetRenderDrawColor(r, 210, 110, 20, 255);
            for (size_t i = 0; i < n; ++i)
                if (hasEffort(rows[i])) dot(xOf(i), yOfEffort(effortOf(rows[i])), 3);
        }
        SDL_SetRenderDrawColor(r, 70, 130, 230, 255);
        for (size_t i = 0; i + 1 < n; ++i)
            SDL_RenderDrawLine(r, xOf(i), yOfShare(randomShare(rows[i])), xOf(i + 1),
                               yOfShare(randomShare(rows[i + 1])));
        for (size_t i = 0; i < n; ++i) {
            const bool broken = !rows[i]["problems"].empty();
            SDL_SetRenderDrawColor(r, broken ? 220 : 30, broken ? 30 : 90, broken ? 30 : 200, 255);
            dot(xOf(i), yOfShare(randomShare(rows[i])), 4);
        }
        SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    // Written beside its place and renamed, so that a failed save leaves no partial file.
    const std::string partial = path + ".partial";
    ok = IMG_SavePNG(surface, partial.c_str()) == 0;
    SDL_FreeSurface(surface);
    std::error_code ec;
    if (ok) std::filesystem::rename(partial, path, ec);
    if (!ok || ec) std::filesystem::remove(partial, ec);
    return ok && !ec;
}

// How far the random-throw share of `next` may differ from that of `prev` by sampling noise
// alone (two standard errors of the difference, and at least half a per cent).
double shareNoise(const json& prev, const json& next) {
    double a = randomShare(prev), b = randomShare(next);
    double total = std::max(1, prev["randomTotal"].get<int>());
    return std::max(2.0 * std::sqrt((a * (1 - a) + b * (1 - b)) / total), 0.005);
}

// Times the random-throw share rises from one level to the next beyond the sampling noise.
int reversals(const std::vector<json>& rows) {
    int n = 0;
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        if (randomShare(rows[i + 1]) - randomShare(rows[i]) > shareNoise(rows[i], rows[i + 1])) ++n;
    return n;
}

// The search effort has no sampling noise: every fall from one level to the next with figures
// on both sides is one, named with its figures; a * marks where the random-throw share falls
// too (beyond its noise), so that the two measures disagree there.
std::string effortFalls(const std::vector<std::string>& scenes, const std::vector<json>& rows) {
    int falls = 0, pairs = 0;
    std::string named;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (!hasEffort(rows[i]) || !hasEffort(rows[i + 1])) continue;
        ++pairs;
        const double a = effortOf(rows[i]), b = effortOf(rows[i + 1]);
        if (b >= a) continue;
        ++falls;
        const bool shareFalls =
            randomShare(rows[i]) - randomShare(rows[i + 1]) > shareNoise(rows[i], rows[i + 1]);
        named += format(" %s>%s (%.0f>%.0f)%s", scenes[i].c_str(), scenes[i + 1].c_str(), a, b,
                        shareFalls ? "*" : "");
    }
    if (pairs == 0) return "search effort: no two neighbouring levels have figures.\n";
    // The list of falls may be longer than format() holds.
    return format("search effort falls %d time(s) in %d steps from one level to the next", falls,
                  pairs) +
           (falls ? ":" + named : std::string(".")) + "\n";
}

int usage() {
    std::fprintf(stderr, "usage: level_report [-j N] [--recorded] [--samples N] [--seed N] "
                         "[--content DIR] [--plot FILE] [--table FILE] [scene ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> scenes;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "-j" && more)
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (a == "--recorded")
            gConfig.recordedOnly = true;
        else if (a == "--samples" && more)
            gConfig.samples = std::max(0, std::atoi(argv[++i]));
        else if (a == "--seed" && more)
            gConfig.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--content" && more)
            gConfig.solver.play.contentDir = argv[++i];
        else if (a == "--plot" && more)
            gConfig.plotPath = argv[++i];
        else if (a == "--table" && more)
            gConfig.tablePath = argv[++i];
        else if (!a.empty() && a[0] == '-')
            return usage();
        else
            scenes.push_back(a);
    }

    // The levels of the run, in run order, and their files.
    tossaro::SessionConfig config;
    config.contentDir = gConfig.solver.play.contentDir;
    tossaro::Session probe(config);
    host::ContentLibrary& content = probe.engine().content();
    const std::vector<std::string>& levels = content.scenesContaining("GameManager");
    if (scenes.empty()) scenes = levels;
    std::map<std::string, std::string> paths;
    for (const host::SceneEntry& e : content.scenes())
        paths[e.name] = content.resolveStored(e.storedPath);
    for (const std::string& s : scenes)
        if (std::find(levels.begin(), levels.end(), s) == levels.end()) {
            std::fprintf(stderr, "level_report: %s is not a level of the scene list\n", s.c_str());
            return 2;
        }

    // Each level process forks plays of its own: share the cores among the levels at once.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned together =
        std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(scenes.size())));
    gConfig.solver.play.jobs =
        static_cast<int>(std::max(1u, (std::min(jobs, 2 * cores) + together - 1) / together));

    std::fprintf(stderr, "level_report: %zu levels, %u at a time, %d random throws each%s\n",
                 scenes.size(), together, gConfig.samples,
                 gConfig.recordedOnly ? ", recorded solutions only (no search)" : "");
    std::map<std::string, json> done;
    const auto started = std::chrono::steady_clock::now();
    auto work = [&](const std::string& scene) {
        return tossaro::ChildResult{measureLevel(scene, paths[scene]).dump(), true};
    };
    // A report is a line of JSON, far below a pipe's buffer.
    auto collect = [&](const std::string& scene, tossaro::ChildResult c) {
        json r = json::parse(c.output, nullptr, false);
        if (!c.ok || r.is_discarded()) {
            r = json{{"throwable", "?"},
                     {"checks", 0},
                     {"props", json::array()},
                     {"recorded", false},
                     {"fair", false},
                     {"close", 0.0},
                     {"wide", 0.0},
                     {"misses", 0},
                     {"wonAfterMiss", 0},
                     {"screens", json::array()},
                     {"randomCounted", 0},
                     {"randomTotal", 0},
                     {"problems", {"its measuring process failed"}}};
        }
        const bool broken = !r["problems"].empty();
        done[scene] = std::move(r);
        std::fprintf(
            stderr, "[%zu/%zu %5.0f s] %-8s %s\n", done.size(), scenes.size(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
            scene.c_str(), broken ? "BREAKS A RULE" : "ok");
    };
    if (!tossaro::runInChildren(scenes, together, work, collect)) return 2;

    std::vector<json> rows;
    std::string table = tableHeader();
    std::map<std::string, int> propUse, throwableUse;
    int broken = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const json& r = done[scenes[i]];
        rows.push_back(r);
        table += tableRow(i + 1, scenes[i], r);
        if (!r["problems"].empty()) ++broken;
        for (const auto& p : r["props"])
            ++propUse[p.get<std::string>()];
        std::string t = r["throwable"].get<std::string>();
        for (size_t at = 0; at != std::string::npos;) {
            size_t plus = t.find('+', at);
            ++throwableUse[t.substr(at, plus == std::string::npos ? plus : plus - at)];
            at = plus == std::string::npos ? plus : plus + 1;
        }
    }
    std::string usedOnce;
    for (auto& use : {propUse, throwableUse})
        for (const auto& [name, count] : use)
            if (count < 2) usedOnce += " " + name;
    table +=
        "\nsolved: the solver's search from scratch (wall and processor seconds); close/wide: the "
        "least "
        "forgiving recorded move's share of wins within ±4°, ×0.95..1.05, ±3 frames and "
        "±6°, ×0.9..1.1, ±6 frames (! unfair); a miss: levels won after the misses tried; "
        "random throws: share of random throws that earn a check (at each check a throw earns, "
        "after the recorded moves before it); effort: the search's expected tries, in random "
        "order over the candidates it scans for each move, up to the first that wins, summed "
        "over the moves (* below: the random-throw share falls there too).\n";
    table += format("random-throw share rises %d time(s) from one level to the next beyond the "
                    "sampling noise.\n",
                    reversals(rows));
    table += effortFalls(scenes, rows);
    // Levels whose effort is not shown, grouped by why: their search is to be run again.
    std::map<std::string, std::string> without;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const std::string state = rows[i].value("effortState", "unmeasured");
        if (state == "fresh" || state == "searched") continue;
        const std::string why = rows[i].value("effortWhy", "");
        without[why.empty() ? state : state + " (" + why + ")"] += " " + scenes[i];
    }
    for (const auto& [state, levels] : without)
        table += format("search effort %s:%s\n", state.c_str(), levels.c_str());
    if (!usedOnce.empty()) table += "used in one level only:" + usedOnce + "\n";
    if (broken) table += format("%d level(s) break a rule.\n", broken);
    std::fputs(table.c_str(), stdout);
    if (!gConfig.tablePath.empty()) {
        std::ofstream out(gConfig.tablePath);
        out << table;
        if (!out) {
            std::fprintf(stderr, "level_report: could not write %s\n", gConfig.tablePath.c_str());
            return 1;
        }
    }
    if (!gConfig.plotPath.empty()) {
        if (!drawPlot(gConfig.plotPath, rows)) {
            std::fprintf(stderr, "level_report: could not write the plot %s: %s\n",
                         gConfig.plotPath.c_str(), SDL_GetError());
            return 1;
        }
        std::fprintf(stderr, "level_report: the difficulty plot is in %s\n",
                     gConfig.plotPath.c_str());
    }
    return broken ? 1 : 0;
}
