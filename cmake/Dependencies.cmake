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

# libpng: the image library's PNG codec.
find_package(PNG REQUIRED)

if(VIREO_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(VIREO_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
