# The browser build (emcmake, driven by scripts/web). The libraries come from
# what scripts/web prepared under BRIGHTKEEP_WEB_PREFIX: SDL2 built from
# Debian's source, and links to the header-only libraries Debian ships (GLM,
# nlohmann-json, stb, the GL core header). Recast, Detour and DetourCrowd are
# compiled here from Debian's source package (BRIGHTKEEP_RECAST_SOURCE), and
# the stb implementations from one file of ours. Targets take the names the
# native build finds, so the areas link the same way.
set(BRIGHTKEEP_WEB_PREFIX "" CACHE PATH "libraries and headers prepared by scripts/web")
set(BRIGHTKEEP_RECAST_SOURCE "" CACHE PATH "Debian's recastnavigation source tree")
if(NOT EXISTS "${BRIGHTKEEP_WEB_PREFIX}/lib/libSDL2.a" OR NOT EXISTS "${BRIGHTKEEP_RECAST_SOURCE}/DetourCrowd")
  message(FATAL_ERROR "the browser build is made by scripts/web (BRIGHTKEEP_WEB_PREFIX and BRIGHTKEEP_RECAST_SOURCE)")
endif()
set(_inc ${BRIGHTKEEP_WEB_PREFIX}/include)
include_directories(BEFORE ${CMAKE_SOURCE_DIR}/web/include)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_inc};${_inc}/SDL2"
  INTERFACE_LINK_LIBRARIES ${BRIGHTKEEP_WEB_PREFIX}/lib/libSDL2.a)
foreach(_t nlohmann_json::nlohmann_json glm::glm)
  add_library(${_t} INTERFACE IMPORTED)
  set_target_properties(${_t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_inc})
endforeach()
# WebGL comes with the link flags below; the page has no threads (the engine's seams say what runs instead).
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_inc})
add_library(OpenGL::EGL INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)

file(GLOB _recast_src ${BRIGHTKEEP_RECAST_SOURCE}/Recast/Source/*.cpp ${BRIGHTKEEP_RECAST_SOURCE}/Detour/Source/*.cpp
  ${BRIGHTKEEP_RECAST_SOURCE}/DetourCrowd/Source/*.cpp)
add_library(recast_web STATIC ${_recast_src})
target_include_directories(recast_web SYSTEM PUBLIC ${BRIGHTKEEP_RECAST_SOURCE}/Recast/Include
  ${BRIGHTKEEP_RECAST_SOURCE}/Detour/Include ${BRIGHTKEEP_RECAST_SOURCE}/DetourCrowd/Include)
target_compile_options(recast_web PRIVATE -w)
set(RECAST_LIB recast_web)
set(DETOUR_LIB "")
set(DETOUR_CROWD_LIB "")
set(RECAST_INCLUDE_DIR "")

add_library(stb_web STATIC ${CMAKE_SOURCE_DIR}/web/StbImplementations.c)
target_include_directories(stb_web SYSTEM PUBLIC ${_inc}/stb)
target_compile_options(stb_web PRIVATE -w)
set(STB_LIB stb_web)
set(STB_INCLUDE_DIR ${_inc}/stb)

set(BRIGHTKEEP_AREA_KIND STATIC)
# Exceptions are caught in places (content, copies), so they are on everywhere.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Routines hand over to each other by tail calls (symmetric transfer).
add_compile_options(-mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)

# The page: brightkeep.js, .wasm and .data (the content, packed at /content).
function(brightkeep_web_executable target)
  # Component types register themselves from static initialisers: every
  # object file of the areas goes in, referenced or not.
  set(_whole)
  foreach(_lib game engine_platform engine_render engine_audio engine_timeline engine_assets engine_ui engine_input
          engine_tween engine_animation engine_navigation engine_physics engine_settings engine_content engine_core)
    list(APPEND _whole $<TARGET_FILE:${_lib}>)
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${_whole} "LINKER:--no-whole-archive"
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -sTOTAL_STACK=5242880
    # SDL's browser audio calls these from its own script.
    # (Listed in a file: their names begin with a dollar sign no shell may touch.)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json
    -sFORCE_FILESYSTEM=1 -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS,callMain -sENVIRONMENT=web
    --preload-file ${CMAKE_SOURCE_DIR}/content@/content)
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/content/catalogue.json)
endfunction()
