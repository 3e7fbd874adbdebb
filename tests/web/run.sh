#!/bin/sh
# The browser test of `make test`: builds the browser version (scripts/web-build.sh), installs
# the pinned playwright-core of package-lock.json (no browser download: Debian's chromium
# runs it) and plays the page (play.mjs). Skips, saying why, only where the web toolchain cannot
# be installed. Screenshots go to build/web-test/.
#
#   tests/web/run.sh [JOBS]
set -eu
cd "$(dirname "$0")/../.."
JOBS=${1:-$(nproc 2>/dev/null || echo 2)}

if ! ./scripts/web-deps.sh; then
    echo "browser test SKIPPED: the web toolchain (emscripten, chromium, node) cannot be installed here"
    exit 0
fi
./scripts/web-build.sh "$JOBS"

# The test's own package, installed again only when the lock file changed.
lock=tests/web/package-lock.json
stamp=tests/web/node_modules/.tossaro-lock
if ! cmp -s "$lock" "$stamp" 2>/dev/null; then
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund)
    cp "$lock" "$stamp"
fi

mkdir -p build/web-test
node tests/web/play.mjs build/web content/solution/level01.json build/web-test/shots
