#!/bin/sh
# Runs the fuzzers of a fuzz build: run.sh BUILD_DIR SECONDS [JOBS] [HARNESS ...]
#
# Each harness first replays its saved reproducers (tests/fuzz/regressions/<harness>/: inputs
# that once crashed it; any of them crashing again fails the run, unless tests/fuzz/regressions/
# OPEN lists it as not fixed yet, which is said on every run), then fuzzes for SECONDS
# from its corpus (BUILD_DIR/corpus/<harness>, kept between runs) and the seeds made from the
# shipped content (BUILD_DIR/seeds/<harness>, with the names the content uses in
# BUILD_DIR/seeds/<harness>.dict). JOBS harnesses run at a time. A crash leaves
# its input in BUILD_DIR/artifacts/<harness>/ and fails the run; every harness's output is in
# BUILD_DIR/logs/<harness>.log. FUZZ_SEED fixes the mutations (0, the default: a new seed each
# run), so that a short run from the same corpus repeats the same inputs, or the first of them.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--one" ]; then
    build=$2 seconds=$3 name=$4
    log="$build/logs/$name.log"
    mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
    : >"$log"
    # Replaying: libFuzzer runs a file given by name once. A reproducer listed in OPEN (its fix
    # has not landed yet) is reported on every run instead of failing it.
    open_list="$here/regressions/OPEN"
    for input in "$here/regressions/$name"/*; do
        [ -f "$input" ] || continue
        known="$name/$(basename "$input")"
        reason=$(awk -v k="$known" '$1 == k { $1 = ""; sub(/^ +/, ""); print }' "$open_list" 2>/dev/null)
        if "$build/fuzz_$name" -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=2048 "$input" >>"$log" 2>&1; then
            [ -z "$reason" ] || echo "fuzz_$name: $known no longer crashes: take it off tests/fuzz/regressions/OPEN"
        elif [ -n "$reason" ]; then
            echo "fuzz_$name: KNOWN OPEN crash $known: $reason"
        else
            echo "fuzz_$name: the saved reproducer tests/fuzz/regressions/$known crashes again:"
            grep -E 'ERROR|SUMMARY|tossaro fuzz|^  |#[0-9]+ 0x' "$log" | head -40
            exit 1
        fi
    done
    dict=""
    [ -f "$build/seeds/$name.dict" ] && dict="-dict=$build/seeds/$name.dict"
    if ! "$build/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 \
        -timeout=30 -seed="${FUZZ_SEED:-0}" -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name/" $dict \
        "$build/corpus/$name" "$build/seeds/$name" >>"$log" 2>&1; then
        echo "fuzz_$name: FAILED; the input is in $build/artifacts/$name/"
        grep -E 'ERROR|SUMMARY|tossaro fuzz|^  |#[0-9]+ 0x|Test unit written' "$log" | head -40
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    units=$(ls "$build/corpus/$name" | wc -l)
    echo "fuzz_$name: ${runs:-?} runs in ${seconds} s, no crash (corpus: $units inputs)"
    exit 0
fi

build=$(cd "$1" && pwd) seconds=$2 jobs=${3:-1}
shift 2
[ $# -gt 0 ] && shift
mkdir -p "$build/logs"
if [ $# -eq 0 ]; then
    set -- $(cd "$build" && ls fuzz_* | sed 's/^fuzz_//')
fi

# The harnesses' scratch folders, in memory when there is such a place (the settings store
# syncs every write); removed as a whole, with what a crashed harness left behind.
base=${TMPDIR:-/tmp}
[ -w /dev/shm ] && base=/dev/shm
TMPDIR=$(mktemp -d "$base/tossaro-fuzz-run.XXXXXX")
trap 'rm -rf "$TMPDIR"' EXIT
export TMPDIR
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

printf '%s\n' "$@" | xargs -P "$jobs" -I '{}' "$0" --one "$build" "$seconds" '{}'
