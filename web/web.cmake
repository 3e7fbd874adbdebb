# The browser build: included by CMakeLists.txt when configured with emcmake (see `make web`).
# The libraries come from scripts/web-libs.sh's prefix, given as CMAKE_FIND_ROOT_PATH; the game
# links to a static page: index.html (web/shell.html), index.js, index.wasm and index.data (the
# content without the recorded solutions, and the font cut down to the characters the game's
# texts use).

# emcc's optimiser needs acorn, which Debian keeps in its node folder.
if(NOT DEFINED ENV{NODE_PATH})
    set(ENV{NODE_PATH} /usr/share/nodejs)
endif()

# The JSON library is headers only and the same for every target: Debian's copy, seen through a
# folder of its own so that no other host header comes into the browser build.
set(TOSSARO_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${TOSSARO_WEB_INCLUDE}")
file(CREATE_LINK /usr/include/nlohmann "${TOSSARO_WEB_INCLUDE}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES "${TOSSARO_WEB_INCLUDE}")

# SDL2_image reads PNG with stb and writes it with its own miniz here, but its package file
# still asks for libpng: an empty stand-in answers it.
add_library(PNG::PNG INTERFACE IMPORTED)

# The add-on libraries are built static only, and their package files name just the static
# target: the names the desktop links to stand for them.
find_package(SDL2 REQUIRED)
foreach(lib SDL2_image SDL2_ttf SDL2_mixer)
    find_package(${lib} REQUIRED)
    if(NOT TARGET ${lib}::${lib})
        add_library(${lib}::${lib} INTERFACE IMPORTED)
        set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
    endif()
endforeach()

# Its compiler warns about every coroutine of the experimental kind, the only one its library has.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# Content errors are exceptions caught where they are reported, as on the desktop.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_program(TOSSARO_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TOSSARO_DEBIAN_PYTHON)
    message(FATAL_ERROR "/usr/bin/python3 (with Debian's python3-fonttools) cuts the font: "
                        "scripts/web-deps.sh installs it")
endif()

function(tossaro_web_target target)
    set(web "${CMAKE_SOURCE_DIR}/web")
    set(font "${CMAKE_BINARY_DIR}/fonts/wqy-microhei.ttc")
    file(GLOB_RECURSE text_sources CONFIGURE_DEPENDS "${TOSSARO_CONTENT_DIR}/*.json"
         "${TOSSARO_CONTENT_DIR}/*.scene" "${CMAKE_SOURCE_DIR}/src/*.cpp")
    add_custom_command(OUTPUT "${font}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/fonts"
        COMMAND "${TOSSARO_DEBIAN_PYTHON}" "${CMAKE_SOURCE_DIR}/scripts/web-font.py"
                "${TOSSARO_FONT_SOURCE}" "${font}" "${TOSSARO_CONTENT_DIR}" "${CMAKE_SOURCE_DIR}/src"
        DEPENDS "${CMAKE_SOURCE_DIR}/scripts/web-font.py" "${TOSSARO_FONT_SOURCE}" ${text_sources}
        COMMENT "Cutting the font to the characters of the game's texts")
    add_custom_target(tossaro_web_font DEPENDS "${font}")
    add_dependencies(${target} tossaro_web_font)

    # Everything the page preloads; a change relinks the page.
    file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${TOSSARO_CONTENT_DIR}/*")
    set(page_inputs "${web}/shell.html" "${web}/library_funcs.json" "${CMAKE_SOURCE_DIR}/src/host/store/browser_store.js"
                    "${CMAKE_SOURCE_DIR}/src/host/loop/browser_page.js")
    set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html"
                          LINK_DEPENDS "${page_inputs};${content_files};${font}")
    target_link_options(${target} PRIVATE
        -lidbfs.js
        -sALLOW_MEMORY_GROWTH=1
        -sINITIAL_MEMORY=67108864
        -sENVIRONMENT=web
        -sMINIFY_HTML=0
        # SDL's audio and main loop call these from JavaScript; without them its audio throws
        # at start and no frame is drawn. (In a file: a $ on the link line is not kept as is.)
        "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library_funcs.json"
        "SHELL:--shell-file ${web}/shell.html"
        # The store's folder first: the page's switches name it.
        "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/host/store/browser_store.js"
        "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/host/loop/browser_page.js"
        "SHELL:--preload-file ${TOSSARO_CONTENT_DIR}@/content"
        # The recorded solutions are test data, not part of the game.
        "SHELL:--exclude-file *solution*"
        "SHELL:--preload-file ${CMAKE_BINARY_DIR}/fonts@/fonts")
    # The page's icon is the game's.
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${TOSSARO_ICON_SVG}"
                "${CMAKE_BINARY_DIR}/favicon.svg")
endfunction()
