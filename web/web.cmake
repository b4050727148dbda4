# The browser build, configured by scripts/web with emcmake: the game alone (no
# tests, tools or benchmarks), on SDL2, libogg, libvorbis, zlib and libjpeg-turbo
# built from Debian's sources into NIMBREL_WEB_DEPS. It writes the program (nimbrel.js, .wasm and
# .worker.js) and the page into NIMBREL_WEB_SITE; scripts/web packages the asset
# set beside them as nimbrel.data.
set(NIMBREL_WEB_DEPS "" CACHE PATH "Install prefix of the dependencies built for the browser")
set(NIMBREL_WEB_SITE "${CMAKE_BINARY_DIR}/site" CACHE PATH "Folder the page is written to")
if(NOT NIMBREL_WEB_DEPS)
  message(FATAL_ERROR "the browser build needs NIMBREL_WEB_DEPS (scripts/web sets it)")
endif()

# Links stay quick: whole-program optimisation buys little here and costs minutes.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE OFF)

# Threads everywhere (the music workers), and none of the SDL 1 headers that
# Emscripten adds by default.
add_compile_options(-pthread -sUSE_SDL=0)
add_link_options(-pthread -sUSE_SDL=0)

# Plain paths: the toolchain confines find_* to Emscripten's own sysroot.
set(NIMBREL_WEB_SDL_INCLUDE ${NIMBREL_WEB_DEPS}/include/SDL2)
# stb is header-only C: Debian's copy serves the browser build too.
set(STB_INCLUDE_DIR /usr/include/stb)
set(NIMBREL_WEB_LIBS
  ${NIMBREL_WEB_DEPS}/lib/libSDL2.a
  ${NIMBREL_WEB_DEPS}/lib/libvorbisenc.a
  ${NIMBREL_WEB_DEPS}/lib/libvorbisfile.a
  ${NIMBREL_WEB_DEPS}/lib/libvorbis.a
  ${NIMBREL_WEB_DEPS}/lib/libogg.a
  ${NIMBREL_WEB_DEPS}/lib/libz.a
  ${NIMBREL_WEB_DEPS}/lib/libjpeg.a)
foreach(file ${NIMBREL_WEB_LIBS} ${NIMBREL_WEB_SDL_INCLUDE}/SDL.h ${STB_INCLUDE_DIR}/stb_image.h)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "missing ${file}: run scripts/web")
  endif()
endforeach()

# The libraries as in the desktop build (CMakeLists.txt), with the shader device
# on WebGL 2 and the page's own pieces in platform/web.
file(GLOB NIMBREL_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/common/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/*.cpp)
add_library(nimbrel_common STATIC ${NIMBREL_COMMON_SOURCES})
target_include_directories(nimbrel_common PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(nimbrel_common PRIVATE ${NIMBREL_WARNINGS})

file(GLOB NIMBREL_CODEC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/loaders/*.cpp)
add_library(nimbrel_codecs STATIC ${NIMBREL_CODEC_SOURCES})
target_include_directories(nimbrel_codecs SYSTEM PRIVATE ${NIMBREL_WEB_DEPS}/include ${STB_INCLUDE_DIR})
target_compile_options(nimbrel_codecs PRIVATE ${NIMBREL_WARNINGS})
target_link_libraries(nimbrel_codecs PUBLIC nimbrel_common ${NIMBREL_WEB_LIBS})

file(GLOB NIMBREL_OS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/posix/*.cpp)
add_library(nimbrel_os STATIC ${NIMBREL_OS_SOURCES})
target_compile_options(nimbrel_os PRIVATE ${NIMBREL_WARNINGS})
target_link_libraries(nimbrel_os PUBLIC nimbrel_common)

file(GLOB NIMBREL_FS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/fs/*.cpp)
add_library(nimbrel_fs STATIC ${NIMBREL_FS_SOURCES})
target_compile_options(nimbrel_fs PRIVATE ${NIMBREL_WARNINGS})
target_link_libraries(nimbrel_fs PUBLIC nimbrel_common nimbrel_os)

file(GLOB NIMBREL_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/sdl/*.cpp
     ${CMAKE_SOURCE_DIR}/src/platform/gl/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/null/*.cpp
     ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
add_library(nimbrel_platform STATIC ${NIMBREL_PLATFORM_SOURCES})
target_include_directories(nimbrel_platform SYSTEM PRIVATE ${NIMBREL_WEB_SDL_INCLUDE} ${STB_INCLUDE_DIR})
target_compile_options(nimbrel_platform PRIVATE ${NIMBREL_WARNINGS})
target_link_libraries(nimbrel_platform PUBLIC nimbrel_common nimbrel_os ${NIMBREL_WEB_LIBS})

file(GLOB_RECURSE NIMBREL_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER NIMBREL_CORE_SOURCES EXCLUDE REGEX "/src/platform/")
list(FILTER NIMBREL_CORE_SOURCES EXCLUDE REGEX "/src/(common|fs)/")
list(FILTER NIMBREL_CORE_SOURCES EXCLUDE REGEX "/src/app/main(_web)?\\.cpp$")
add_library(nimbrel_core STATIC ${NIMBREL_CORE_SOURCES})
target_compile_options(nimbrel_core PRIVATE ${NIMBREL_WARNINGS})
target_link_libraries(nimbrel_core PUBLIC nimbrel_common nimbrel_codecs nimbrel_fs)

add_executable(nimbrel src/app/main_web.cpp)
target_compile_options(nimbrel PRIVATE ${NIMBREL_WARNINGS})
target_include_directories(nimbrel SYSTEM PRIVATE ${NIMBREL_WEB_SDL_INCLUDE})
target_link_libraries(nimbrel PRIVATE nimbrel_core nimbrel_platform)
set_target_properties(nimbrel PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${NIMBREL_WEB_SITE})
set(NIMBREL_WEB_PAGE ${CMAKE_SOURCE_DIR}/web)
target_link_options(nimbrel PRIVATE
  # WebGL 2 only: the renderer is written for OpenGL ES 3.0.
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # The music workers (one per playing track, a fading one included) start
  # from a pool made before the game runs: a thread the pool cannot give would
  # only start once the frame returns to the browser.
  -sPTHREAD_POOL_SIZE=8
  # The whole game fits in the first 128 MiB (measured in a battle); growth stays
  # allowed, at the cost of a check on each heap access from JavaScript.
  -sINITIAL_MEMORY=128MB -sALLOW_MEMORY_GROWTH=1 -Wno-pthreads-mem-growth
  # The asset set arrives as a separately packaged data file (scripts/web).
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_nimbrel_web_state,_nimbrel_web_save
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  # Helpers of Emscripten's library that SDL's JavaScript calls: the one that
  # resumes the audio on the first key press or click, and the call-back one.
  # (A file, because their names start with a dollar sign.)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${NIMBREL_WEB_PAGE}/library_funcs.txt
  --pre-js ${NIMBREL_WEB_PAGE}/pre.js)
set_property(TARGET nimbrel APPEND PROPERTY LINK_DEPENDS ${NIMBREL_WEB_PAGE}/pre.js)

# The page itself: static files beside the program.
foreach(file index.html page.js page.css)
  configure_file(${NIMBREL_WEB_PAGE}/${file} ${NIMBREL_WEB_SITE}/${file} COPYONLY)
endforeach()
