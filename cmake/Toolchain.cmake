# Compiler launcher and linker: ccache when present, mold when present.
find_program(VIREO_CCACHE ccache)
if(VIREO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${VIREO_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VIREO_CCACHE}")
endif()

find_program(VIREO_MOLD mold)
if(VIREO_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# Debug builds here are the sanitizer builds: debug info with light optimisation.
set(CMAKE_C_FLAGS_DEBUG "-g -O1")
set(CMAKE_CXX_FLAGS_DEBUG "-g -O1")
set(CMAKE_C_FLAGS_RELEASE "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1 -DNDEBUG")
