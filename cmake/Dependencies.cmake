# Every third-party package the project uses, found once. Package names and
# the quirks of Debian 12's CMake files are noted beside each.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Physics: Debian's BulletConfig.cmake is broken; pkg-config works (single precision).
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# Crypto and TLS.
find_package(OpenSSL 3 REQUIRED)

# Networking: Boost.Beast / Asio are header-only (asking for COMPONENTS system fails).
find_package(Boost 1.74 REQUIRED)

# The shared turn store of several servers (libhiredis-dev; only the server links it).
pkg_check_modules(HIREDIS REQUIRED IMPORTED_TARGET hiredis)

find_package(nlohmann_json 3.11 REQUIRED)
find_package(tomlplusplus 3 REQUIRED)

# Window, GL ES, audio, text.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(OpenGL REQUIRED COMPONENTS EGL)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# The bake's pictures for the browser (WebP, which browsers decode themselves).
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)

# Video: decoding the tutorial clip, encoding it at bake time.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)

if(VELKODA_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(VELKODA_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
