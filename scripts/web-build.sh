#!/bin/sh
# Builds the browser version into build/web (index.html, index.js, index.wasm, index.data):
# the libraries once from Debian's source packages (scripts/web-libs.sh, cached outside the
# clone), then the game with emscripten, only what changed. Prints the download's size.
#
#   scripts/web-build.sh [JOBS]
set -eu
cd "$(dirname "$0")/.."
JOBS=${1:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

./scripts/web-deps.sh
PREFIX=$(./scripts/web-libs.sh "$JOBS" | tail -n 1)
# Configured again only when the libraries' folder changed (new package versions or flags).
if ! grep -qs "CMAKE_FIND_ROOT_PATH:UNINITIALIZED=$PREFIX\$" build/web/CMakeCache.txt; then
    rm -rf build/web
    emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DTOSSARO_TESTS=OFF \
        -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" >build/web-configure.log 2>&1 || {
        cat build/web-configure.log >&2
        exit 1
    }
fi
cmake --build build/web -j "$JOBS"
node tests/web/budget.mjs build/web
