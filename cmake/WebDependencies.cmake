# The browser build's third-party packages, under the same target names as
# cmake/Dependencies.cmake gives the desktop build, so the modules' own lists
# stay as they are. The libraries come from scripts/web/build-libs (Debian's
# source packages built for wasm, one prefix each, passed in
# VELKODA_WEB_PREFIXES); the header-only ones are copied from the host's
# Debian packages, since the host's /usr/include must never be on the path.
set(VELKODA_WEB_PREFIXES "" CACHE STRING "Install prefixes of the wasm libraries (;-separated)")
if(NOT VELKODA_WEB_PREFIXES)
    message(FATAL_ERROR "The web build needs VELKODA_WEB_PREFIXES: build it with scripts/build-web")
endif()
# Libraries rebuilt another way land in new prefixes: what an earlier
# configure found in the old ones is forgotten, or the build would go on
# linking the old libraries.
if(DEFINED CACHE{VELKODA_WEB_PREFIXES_USED} AND NOT VELKODA_WEB_PREFIXES_USED STREQUAL VELKODA_WEB_PREFIXES)
    get_property(cached DIRECTORY PROPERTY CACHE_VARIABLES)
    foreach(var IN LISTS cached)
        get_property(type CACHE ${var} PROPERTY TYPE)
        if(NOT type MATCHES "^(FILEPATH|PATH)$")
            continue()
        endif()
        foreach(old IN LISTS VELKODA_WEB_PREFIXES_USED)
            string(FIND "${${var}}" "${old}/" at)
            if(at EQUAL 0)
                unset(${var} CACHE)
            endif()
        endforeach()
    endforeach()
endif()
set(VELKODA_WEB_PREFIXES_USED "${VELKODA_WEB_PREFIXES}" CACHE INTERNAL "The prefixes the cached library paths were found in")
list(APPEND CMAKE_PREFIX_PATH ${VELKODA_WEB_PREFIXES})
list(APPEND CMAKE_FIND_ROOT_PATH ${VELKODA_WEB_PREFIXES})

# emscripten's sysroot has an SDL2 package of its own (its download-at-build
# "port"): point CMake at ours.
foreach(prefix IN LISTS VELKODA_WEB_PREFIXES)
    foreach(pkg SDL2 SDL2_ttf SDL2_mixer)
        if(EXISTS ${prefix}/lib/cmake/${pkg}/${pkg}Config.cmake)
            set(${pkg}_DIR ${prefix}/lib/cmake/${pkg} CACHE PATH "" FORCE)
        endif()
    endforeach()
endforeach()
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
# Static-only installs name their targets X-static: the desktop's names link to them.
foreach(lib SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer)
    if(NOT TARGET ${lib} AND TARGET ${lib}-static)
        add_library(${lib} INTERFACE IMPORTED)
        target_link_libraries(${lib} INTERFACE ${lib}-static)
    endif()
endforeach()

# Finds lib<name>.a in the prefixes (not in the toolchain's sysroot).
function(velkoda_web_library out name)
    find_library(${out} NAMES ${name} PATHS ${VELKODA_WEB_PREFIXES} PATH_SUFFIXES lib NO_DEFAULT_PATH REQUIRED)
endfunction()

foreach(prefix IN LISTS VELKODA_WEB_PREFIXES)
    if(EXISTS ${prefix}/include/bullet/btBulletDynamicsCommon.h)
        set(VELKODA_WEB_BULLET_INCLUDE ${prefix}/include/bullet)
    endif()
    if(EXISTS ${prefix}/include/openssl/evp.h)
        set(VELKODA_WEB_OPENSSL_INCLUDE ${prefix}/include)
    endif()
endforeach()
if(NOT VELKODA_WEB_BULLET_INCLUDE OR NOT VELKODA_WEB_OPENSSL_INCLUDE)
    message(FATAL_ERROR "Bullet or OpenSSL is missing from VELKODA_WEB_PREFIXES")
endif()

velkoda_web_library(VELKODA_WEB_BULLET_DYNAMICS BulletDynamics)
velkoda_web_library(VELKODA_WEB_BULLET_COLLISION BulletCollision)
velkoda_web_library(VELKODA_WEB_LINEAR_MATH LinearMath)
add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE ${VELKODA_WEB_BULLET_INCLUDE})
target_link_libraries(PkgConfig::BULLET INTERFACE
    ${VELKODA_WEB_BULLET_DYNAMICS} ${VELKODA_WEB_BULLET_COLLISION} ${VELKODA_WEB_LINEAR_MATH})

velkoda_web_library(VELKODA_WEB_CRYPTO crypto)
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES IMPORTED_LOCATION ${VELKODA_WEB_CRYPTO})
target_include_directories(OpenSSL::Crypto SYSTEM INTERFACE ${VELKODA_WEB_OPENSSL_INCLUDE})

# Header-only libraries: a copy of the host package's headers.
set(VELKODA_WEB_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir nlohmann toml++ stb)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
    endif()
    file(COPY /usr/include/${dir} DESTINATION ${VELKODA_WEB_HEADERS})
endforeach()
# Boost is header-only here too (Asio's timers and queue, run in the frame
# loop by the net module): a link to the host package's many headers.
set(VELKODA_WEB_BOOST ${CMAKE_BINARY_DIR}/host-boost)
if(NOT EXISTS /usr/include/boost/asio.hpp)
    message(FATAL_ERROR "/usr/include/boost is missing: run scripts/install-deps")
endif()
file(MAKE_DIRECTORY ${VELKODA_WEB_BOOST})
file(CREATE_LINK /usr/include/boost ${VELKODA_WEB_BOOST}/boost SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE ${VELKODA_WEB_BOOST})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${VELKODA_WEB_HEADERS})
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
target_include_directories(tomlplusplus::tomlplusplus SYSTEM INTERFACE ${VELKODA_WEB_HEADERS})
# Debian's libstb is a compiled library; here its two parts the game uses
# are compiled from the headers.
file(WRITE ${VELKODA_WEB_HEADERS}/stb_parts.c
     "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n"
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
add_library(velkoda_web_stb STATIC ${VELKODA_WEB_HEADERS}/stb_parts.c)
target_include_directories(velkoda_web_stb SYSTEM PUBLIC ${VELKODA_WEB_HEADERS}/stb)
add_library(PkgConfig::STB ALIAS velkoda_web_stb)

# WebGL 2 and the browser's GL ES 3 come with the linker flags of the program.
add_library(PkgConfig::GLESV2 INTERFACE IMPORTED)
add_library(OpenGL::EGL INTERFACE IMPORTED)

# The browser's libc++ lacks std::from_chars for double: one fallback for
# every C++ file of the build (see the header).
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/src/platform/engine/compat/FromCharsDouble.h>")

# The pictures, sounds, font and recordings the host build baked
# (scripts/build-web builds them with the web-host preset first).
set(VELKODA_HOST_ASSETS "" CACHE PATH "The host build's baked assets folder")
if(NOT EXISTS "${VELKODA_HOST_ASSETS}/manifest.txt")
    message(FATAL_ERROR "No baked assets at \"${VELKODA_HOST_ASSETS}\": build them with scripts/build-web")
endif()

# clang 14 warns at every co_await that its experimental coroutine support
# goes away in LLVM 15; the compat header (platform/engine/compat) is where
# that changes, so the warning says nothing to act on here.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>")
