#!/bin/bash
# Builds the libraries of the browser build (SDL2, SDL2_image, freetype, SDL2_ttf, SDL2_mixer,
# Box2D, SQLite) with emscripten from Debian's source packages, once, into a cache folder outside
# the clone that later builds reuse. Prints the installed prefix on its last line.
#
#   scripts/web-libs.sh [JOBS]
#
# The cache folder is ${TOSSARO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tossaro-web}/<key>,
# the key a hash of the source package versions, the emscripten version and this script (its
# flags). Nothing is fetched but Debian's source packages; emscripten's own ports are not used.
# Needs the packages of scripts/web-deps.sh.
set -euo pipefail

JOBS=${1:-$(nproc 2>/dev/null || echo 2)}
CACHE_ROOT=${TOSSARO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tossaro-web}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs} # emcc's optimiser needs acorn from there

SOURCES="libsdl2 libsdl2-image freetype libsdl2-ttf libsdl2-mixer box2d sqlite3"

log() { echo "web-libs: $*" >&2; }

# apt-get source needs a deb-src entry; add one beside each deb entry when none is there.
ensure_deb_src() {
    if apt-get source --print-uris libsdl2 >/dev/null 2>&1; then return; fi
    log "adding deb-src entries beside the deb entries"
    local SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        case "$f" in *tossaro-deb-src*) continue ;; esac
        if grep -q '^Types:.*\bdeb\b' "$f"; then
            sed -e 's/^Types:.*/Types: deb-src/' "$f" |
                $SUDO tee "/etc/apt/sources.list.d/tossaro-deb-src-$(basename "$f")" >/dev/null
        fi
    done
    if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
            $SUDO tee /etc/apt/sources.list.d/tossaro-deb-src.list >/dev/null
    fi
    $SUDO apt-get update >&2
}

# The .dsc name of the source package that apt-get source would unpack (name_version.dsc).
dsc_of() {
    apt-get source --print-uris "$1" 2>/dev/null | grep -o "[^ ']*\.dsc" | head -n1
}

ensure_deb_src
key_input=""
for s in $SOURCES; do
    d=$(dsc_of "$s")
    if [ -z "$d" ]; then
        log "no source package $s"
        exit 1
    fi
    key_input="$key_input $d"
done
key_input="$key_input $(emcc --version | head -n1) $(sha256sum "$0" | cut -c1-16)"
KEY=$(echo "$key_input" | sha256sum | cut -c1-16)
OUT="$CACHE_ROOT/$KEY"
PREFIX="$OUT/prefix"

if [ -f "$OUT/done" ]; then
    echo "$PREFIX"
    exit 0
fi

log "building the libraries into $OUT ($JOBS jobs)"
start=$(date +%s)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tossaro-web-libs.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
rm -rf "$PREFIX"
mkdir -p "$PREFIX" "$WORK/src"

(cd "$WORK/src" && for s in $SOURCES; do
    apt-get source --only-source "$s" >"$WORK/source-$s.log" 2>&1 || {
        cat "$WORK/source-$s.log" >&2
        exit 1
    }
done)

src_dir() { find "$WORK/src" -mindepth 1 -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1; }

# One CMake library: configure, build and install into the prefix, quietly unless it fails.
cmake_lib() {
    local name=$1 dir=$2
    shift 2
    local b="$WORK/build-$name"
    if ! {
        emcmake cmake -S "$dir" -B "$b" -DCMAKE_BUILD_TYPE=MinSizeRel \
            -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
            -DCMAKE_PREFIX_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" &&
            cmake --build "$b" -j "$JOBS" && cmake --install "$b"
    } >"$WORK/$name.log" 2>&1; then
        tail -n 40 "$WORK/$name.log" >&2
        log "$name failed"
        return 1
    fi
    log "$name built"
}

sdl2() {
    cmake_lib sdl2 "$(src_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}
freetype() {
    cmake_lib freetype "$(src_dir freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
box2d() {
    cmake_lib box2d "$(src_dir box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
        -DBOX2D_BUILD_DOCS=OFF
}
sqlite() {
    # The source package has no amalgamation: it is made natively (needs tclsh), then compiled.
    # No write-ahead log: the browser's file system has no shared memory, and the store falls
    # back to the rollback journal when the mode cannot be switched.
    local dir b="$WORK/build-sqlite"
    dir=$(src_dir sqlite3)
    mkdir -p "$b" "$PREFIX/include" "$PREFIX/lib"
    if ! {
        (cd "$b" && "$dir/configure" --disable-tcl && make -j "$JOBS" sqlite3.c) &&
            emcc -Os -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 \
                -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL -DSQLITE_OMIT_DEPRECATED &&
            emar rcs "$PREFIX/lib/libsqlite3.a" "$b/sqlite3.o" &&
            cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$PREFIX/include/"
    } >"$WORK/sqlite.log" 2>&1; then
        tail -n 40 "$WORK/sqlite.log" >&2
        log "sqlite failed"
        return 1
    fi
    log "sqlite built"
}
sdl2_image() {
    cmake_lib sdl2_image "$(src_dir libsdl2-image)" -DSDL2IMAGE_BACKEND_STB=ON \
        -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_VENDORED=OFF \
        -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_AVIF=OFF \
        -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF \
        -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
        -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF \
        -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
}
sdl2_ttf() {
    cmake_lib sdl2_ttf "$(src_dir libsdl2-ttf)" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF \
        -DSDL2TTF_SAMPLES=OFF
}
sdl2_mixer() {
    cmake_lib sdl2_mixer "$(src_dir libsdl2-mixer)" -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF \
        -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
        -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF
}

# SDL2's configure is long and serial: the independent libraries build beside it, the SDL
# add-ons after it.
run_all() {
    local pids=() f failed=0
    for f in "$@"; do
        "$f" &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || failed=1; done
    return $failed
}
run_all sdl2 freetype box2d sqlite
run_all sdl2_image sdl2_ttf sdl2_mixer

echo "$key_input" >"$OUT/key"
touch "$OUT/done"
log "done in $(($(date +%s) - start)) s"
echo "$PREFIX"
