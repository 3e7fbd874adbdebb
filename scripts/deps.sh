#!/bin/sh
# Installs the Debian packages the build needs, only when some are missing.
# clang, libclang-rt-14-dev (libFuzzer and the sanitizer runtimes) and llvm-14 (the symbolizer
# of their stack traces) build and run the fuzzers of tests/fuzz; xvfb gives the window soak a
# display on a machine without one.
set -eu

PACKAGES="cmake g++ make pkg-config libbox2d-dev libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev \
fonts-wqy-microhei libsdl2-mixer-dev nlohmann-json3-dev libsqlite3-dev libgtest-dev \
libgmock-dev libbenchmark-dev clang libclang-rt-14-dev llvm-14 xvfb"

missing=""
for p in $PACKAGES; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "deps: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
