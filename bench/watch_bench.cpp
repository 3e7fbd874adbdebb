// What --watch costs the frame: one look at the shipped content folder's watched files (told by
// the system, or comparing every file's stamps), and a level's idle frame with and without the
// watcher in the run (it looks every 0.2 s, so one frame in twelve pays for a look). Run with
// `make bench`.

#include <memory>

#include <benchmark/benchmark.h>

#include "app/session.hpp"
#include "host/watch/file_watcher.hpp"
#include "host/watch/hot_reload.hpp"

namespace {

// Arg 0: the system's notifications (inotify), 1: comparing the stamps of every file.
void BM_ContentScan(benchmark::State& state) {
    bool stamps = state.range(0) != 0;
    host::FileWatcher watcher(
        TOSSARO_CONTENT_DIR, {"scene", "template", "record", "sprite", "material", "anim"},
        stamps ? host::FileWatcher::Mode::Stamps : host::FileWatcher::Mode::Best);
    watcher.scan();
    for (auto _ : state)
        benchmark::DoNotOptimize(watcher.scan());
    state.SetLabel(watcher.notified() ? "notified" : "stamps");
}
BENCHMARK(BM_ContentScan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// level01 waiting for its start tap: nothing moves, so the frame is mostly the engine's own.
void BM_IdleLevelFrame(benchmark::State& state) {
    bool watched = state.range(0) != 0;
    tossaro::Session session;
    session.openScene("level01");
    if (watched) host::HotReload::install(session.engine());
    session.runFrames(120);
    for (auto _ : state)
        session.runFrames(1);
    state.SetLabel(watched ? "watched" : "plain");
}
BENCHMARK(BM_IdleLevelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
