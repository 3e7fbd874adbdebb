#!/bin/sh
# The game in a real window under Xvfb for TOSSARO_SOAK_SECONDS (10 s by default): the start
# menu, then the first level played by its recorded solution, then idle again. The resident
# memory at the end may not have grown past a small margin over what it was two seconds in.
# Exits 77 (skipped) on a machine without Xvfb.
# Usage: window_soak.sh TOSSARO_BINARY CONTENT_DIR
set -eu
binary=$1
content=$2
seconds=${TOSSARO_SOAK_SECONDS:-10}
command -v Xvfb >/dev/null 2>&1 || { echo "window soak skipped: no Xvfb"; exit 77; }

work=$(mktemp -d)
xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 800x1000x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY

frames=$((seconds * 60))
SDL_AUDIODRIVER=dummy "$binary" --content "$content" --scene level01 --frames "$frames" \
    --data-dir "$work/data" --input "$content/solution/level01.json" >"$work/log" 2>&1 &
game=$!

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$game/status" 2>/dev/null || echo 0; }
sleep 2
early=$(rss)
sleep $((seconds > 4 ? seconds - 3 : 1))
late=$(rss)
wait "$game" || { echo "the game failed:"; cat "$work/log"; exit 1; }
game=""

# Flat: at most 10 % or 16 MiB above the early figure, whichever is larger.
margin=$((early / 10 > 16384 ? early / 10 : 16384))
echo "resident memory after 2 s: $early KiB, near the end of ${seconds} s: $late KiB"
if [ "$late" -gt $((early + margin)) ]; then
    echo "memory grew by more than $margin KiB"
    exit 1
fi
