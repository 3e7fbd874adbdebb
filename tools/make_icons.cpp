// Draws the game's icon at the sizes desktops look for, from its SVG.
// Usage: make_icons <icon.svg> <output dir> <name> <size>...
// Writes <output dir>/<size>x<size>/apps/<name>.png for each size (the hicolor theme layout).
// SDL2_image draws the SVG, so the build needs no other rasteriser.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

namespace {

bool drawIcon(const char* svgPath, int size, const std::filesystem::path& out) {
    SDL_RWops* svg = SDL_RWFromFile(svgPath, "rb");
    if (!svg) return false;
    SDL_Surface* drawn = IMG_LoadSizedSVG_RW(svg, size, size);
    SDL_RWclose(svg);
    if (!drawn) return false;
    bool ok = drawn->w == size && drawn->h == size;
    if (!ok) SDL_SetError("the SVG is not square: drawn %dx%d", drawn->w, drawn->h);
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    if (ok && ec) {
        SDL_SetError("%s", ec.message().c_str());
        ok = false;
    }
    if (ok) ok = IMG_SavePNG(drawn, out.string().c_str()) == 0;
    SDL_FreeSurface(drawn);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: make_icons <icon.svg> <output dir> <name> <size>...\n");
        return 2;
    }
    std::filesystem::path outDir = argv[2];
    std::string name = argv[3];
    int failures = 0;
    for (int i = 4; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 1 || size > 4096) {
            std::fprintf(stderr, "make_icons: bad size \"%s\"\n", argv[i]);
            return 2;
        }
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::path out = outDir / folder / "apps" / (name + ".png");
        if (!drawIcon(argv[1], size, out)) {
            std::fprintf(stderr, "make_icons: %s: %s\n", out.string().c_str(), SDL_GetError());
            ++failures;
        }
    }
    IMG_Quit();
    SDL_Quit();
    return failures == 0 ? 0 : 1;
}
