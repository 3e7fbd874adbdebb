#!/bin/sh
# Renders the screens a release is checked by: the first level, a mid-game level and the final
# scene, at every screen shape the game is tested on, in English and in Chinese.
# Usage: scripts/screenshots.sh [OUT_DIR] [BINARY]   (default: build/screenshots, build/release/tossaro)
set -eu
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
bin=${2:-build/release/tossaro}
mkdir -p "$out"
for lang in en zh-CN; do
    for size in 540x960 540x1170 720x1600 768x1024 1280x720; do
        for scene in level01 level08 final; do
            # 90 frames: past the first-frame placements and the title's entrance.
            "$bin" --headless --scene "$scene" --frames 90 --size "$size" --lang "$lang" \
                --screenshot "$out/$scene-$size-$lang.png" >/dev/null 2>&1
        done
    done
done
echo "screenshots in $out"
