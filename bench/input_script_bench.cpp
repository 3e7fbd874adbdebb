// Cost of reading an --input script and queueing its events, by the number of events, written
// last frame first (the order that costs most when each event is inserted into a sorted list).
// The fitted complexity should read N or N log N; run with `make bench`.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "app/input_script.hpp"
#include "app/session.hpp"

namespace {

std::string reversedScript(int64_t events) {
    std::string text = "[";
    for (int64_t i = events; i-- > 0;)
        text += R"({"frame":)" + std::to_string(i) + R"(,"type":"move","x":10,"y":20})" +
                (i ? "," : "");
    return text + "]";
}

void BM_LoadReversedScript(benchmark::State& state) {
    const std::string text = reversedScript(state.range(0));
    tossaro::Session session;
    host::Input input;
    for (auto _ : state) {
        // As the game does: read, then add one by one.
        tossaro::ScriptedInput queue({});
        for (const tossaro::ScriptedEvent& e : tossaro::parseInputScript(text, "bench.json"))
            queue.add(e);
        queue.poll(session.engine(), 0, input); // the first poll puts them in order
        benchmark::DoNotOptimize(input.mousePosition());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadReversedScript)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 17)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
