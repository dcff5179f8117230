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

# Debug builds here are the sanitizer builds: debug info with light optimisation. The debug information is
# the line tables and functions (-g1), what sanitizer reports need for their symbolized stacks (file, line
# and function of every frame, inlined ones included); the types and variables of full debug information
# cost compile and link time and disk in every unit and are only wanted in a debugger session, for which a
# build can be configured with CMAKE_CXX_FLAGS_DEBUG set. GCC's tracking of each variable's location through
# optimised code costs about a third of a sanitized unit's compile time, so it stays off either way.
set(VIREO_DEBUG_FLAGS "-g1 -O1")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(APPEND VIREO_DEBUG_FLAGS " -fno-var-tracking-assignments")
endif()
set(CMAKE_C_FLAGS_DEBUG "${VIREO_DEBUG_FLAGS}")
set(CMAKE_CXX_FLAGS_DEBUG "${VIREO_DEBUG_FLAGS}")
set(CMAKE_C_FLAGS_RELEASE "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1 -DNDEBUG")

# Test, fixture and benchmark code compiles without optimisation in debug builds: the engine's libraries it
# drives keep -O1, and the sanitizers instrument it all the same. Optimising the test bodies under the
# sanitizers (thousands of expectation macros, each a branch with its own reporting path) took two thirds
# of their compile time and most of the test build's.
function(vireo_apply_test_code_options target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
endfunction()

# Test executables (not benchmarks, whose loops are timed) compile at -O1 in the optimised build: they are
# built there for what optimisation finds (GCC's flow warnings, use-after-free among them, show at -O1 as
# at -O2), and -O1 takes about two thirds of -O2's time, which keeps CI's build of every optimised target
# within its budget.
function(vireo_apply_test_executable_options target)
    vireo_apply_test_code_options(${target})
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
endfunction()
