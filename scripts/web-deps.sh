#!/bin/sh
# Installs the Debian packages of the browser build and its test, only when some are missing:
# emscripten (with node-acorn, which its optimiser needs, and binaryen), the fonttools that cut
# the font down to the characters the game shows, dpkg-dev and tcl to unpack and prepare the
# libraries' source packages, and chromium for the browser test.
# Exits 1 when they cannot be installed (no apt-get, no network): callers may then skip.
set -eu

PACKAGES="emscripten node-acorn binaryen python3-fonttools dpkg-dev tcl chromium cmake make gcc"

# Node (emscripten's and the test's runtime) and npm may come from elsewhere than Debian.
command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"

missing=""
for p in $PACKAGES; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
    echo "web-deps: no apt-get to install$missing" >&2
    exit 1
fi
echo "web-deps: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update || exit 1
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing || exit 1
