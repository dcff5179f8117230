# Look-up of the Debian packages the engine links against. Each subsystem adds what it needs.
find_package(Threads REQUIRED)

# sparsehash: header-only dense hash map.
find_path(SPARSEHASH_INCLUDE_DIR sparsehash/dense_hash_map REQUIRED)
add_library(vireo_dep_sparsehash INTERFACE)
target_include_directories(vireo_dep_sparsehash SYSTEM INTERFACE ${SPARSEHASH_INCLUDE_DIR})

# libX11: the host layer's window system on an X display (and its error dialog).
find_package(X11 REQUIRED)
# ALSA: the host layer's sound devices (the audio engine's output drivers).
find_package(ALSA REQUIRED)

# OpenSSL's libcrypto: digests and signatures.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

# The LZMA SDK's decoder: lzma-dev installs its C sources, built here as a small library of ours. Its headers
# are included as <lzma/LzmaDec.h>, never with lzma/ on the include path (liblzma's header names live there).
set(VIREO_LZMA_SDK_DIR /usr/include/lzma)
if(NOT EXISTS ${VIREO_LZMA_SDK_DIR}/LzmaDec.c)
    message(FATAL_ERROR "The LZMA SDK's decoder sources are missing (Debian package lzma-dev)")
endif()
add_library(vireo_dep_lzma STATIC ${VIREO_LZMA_SDK_DIR}/LzmaDec.c)
set_target_properties(vireo_dep_lzma PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE ON)

# libcurl: the web requests' transfers.
find_package(CURL REQUIRED)

# FreeType: the fonts' glyph rasteriser.
find_package(Freetype REQUIRED)

# libpng: the image library's PNG codec.
find_package(PNG REQUIRED)

# libjpeg (the IJG interface of libjpeg-turbo): the image library's JPEG codec.
find_package(JPEG REQUIRED)

# Imath: the half-float type of the float pixel surfaces.
find_package(Imath CONFIG REQUIRED)

if(VIREO_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(VIREO_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()

# libvorbis with vorbisfile over libogg, and libmpg123: the audio engine's Ogg Vorbis, Vorbis packet and MPEG
# audio codecs (the packet codec and the setup registry call libvorbis and libogg directly).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VIREO_VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(VIREO_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# libtheora (its older decoding interface) with libogg and libvorbis: the movie textures' player.
pkg_check_modules(VIREO_THEORA REQUIRED IMPORTED_TARGET theora ogg vorbis)
# GTK 3: the host's dialogs (the start-up settings dialog); only src/host/ includes its headers.
pkg_check_modules(VIREO_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)

# Box2D 2.4.1, vendored in third_party/box2d with its run-time tunables patch: the 2D physics.
add_subdirectory("${CMAKE_SOURCE_DIR}/third_party/box2d" "${CMAKE_BINARY_DIR}/third_party/box2d")
