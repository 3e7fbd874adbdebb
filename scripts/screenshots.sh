#!/bin/sh
# Renders the screens a release is checked by: the first level, a mid-game level, knife levels,
# the levels that combine props and the final scene, at every screen shape the game is tested on, in English and in Chinese;
# knife levels played by their recorded solutions, just after the knife has stuck, and rope
# levels before and after a cut.
# Usage: scripts/screenshots.sh [OUT_DIR] [BINARY]   (default: build/screenshots, build/release/tossaro)
set -eu
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
bin=${2:-build/release/tossaro}
mkdir -p "$out"
for lang in en zh-CN; do
    for size in 540x960 540x1170 720x1600 768x1024 1280x720; do
        for scene in level01 level08 level16 level20 level24 final; do
            # 90 frames: past the first-frame placements and the title's entrance.
            "$bin" --headless --scene "$scene" --frames 90 --size "$size" --lang "$lang" \
                --screenshot "$out/$scene-$size-$lang.png" >/dev/null 2>&1
        done
    done
done
# The levels that combine props, at the default shape, with their titles.
for lang in en zh-CN; do
    for scene in level37 level38 level39 level40 level41 level42 level43 level44; do
        "$bin" --headless --scene "$scene" --frames 90 --lang "$lang" \
            --screenshot "$out/$scene-$lang.png" >/dev/null 2>&1
    done
done
# Frames after the last recorded release at which the knife has just stuck (before the win card).
for lang in en zh-CN; do
    for shot in level16:26 level19:29 level21:47 level25:60; do
        scene=${shot%%:*}
        after=${shot#*:}
        last=$(grep -o '"frame":[0-9]*' "content/solution/$scene.json" | tail -1 | cut -d: -f2)
        "$bin" --headless --scene "$scene" --input "content/solution/$scene.json" \
            --frames $((last + after)) --lang "$lang" \
            --screenshot "$out/$scene-stuck-$lang.png" >/dev/null 2>&1
    done
done
# Rope levels played by their recorded solutions, just before and after the cut (frames).
for shot in level31:221 level31:271 level35:105 level35:160 level36:105 level36:130; do
    scene=${shot%%:*}
    frame=${shot#*:}
    "$bin" --headless --scene "$scene" --input "content/solution/$scene.json" --frames "$frame" \
        --screenshot "$out/$scene-frame$frame.png" >/dev/null 2>&1
done
# Tap aiming: the option menu just after its switch was turned on, then level02 aimed by taps
# (the throwable, then where to throw) with the throw button showing, in both languages.
cat > "$out/tap-aiming-input.json" <<'EOF'
[
  {"frame": 5, "type": "press", "x": 270, "y": 480}, {"frame": 6, "type": "release", "x": 270, "y": 480},
  {"frame": 100, "type": "press", "x": 480, "y": 885}, {"frame": 101, "type": "release", "x": 480, "y": 885},
  {"frame": 120, "type": "press", "x": 405, "y": 410}, {"frame": 121, "type": "release", "x": 405, "y": 410},
  {"frame": 140, "type": "press", "x": 270, "y": 270}, {"frame": 141, "type": "release", "x": 270, "y": 270},
  {"frame": 170, "type": "press", "wx": -3.6775, "wy": -2.2555},
  {"frame": 171, "type": "release", "wx": -3.6775, "wy": -2.2555},
  {"frame": 173, "type": "press", "wx": -0.3359, "wy": -0.3262},
  {"frame": 174, "type": "release", "wx": -0.3359, "wy": -0.3262}
]
EOF
for lang in en zh-CN; do
    "$bin" --headless --scene level02 --input "$out/tap-aiming-input.json" --frames 125 \
        --lang "$lang" --screenshot "$out/option-menu-$lang.png" >/dev/null 2>&1
    "$bin" --headless --scene level02 --input "$out/tap-aiming-input.json" --frames 176 \
        --lang "$lang" --screenshot "$out/level02-tap-aiming-$lang.png" >/dev/null 2>&1
done
echo "screenshots in $out"
