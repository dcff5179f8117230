# Helpers that define the project's targets with one convention:
#   one static library per subsystem directory (vireo_<name>), sources found by glob;
#   one GoogleTest executable per subsystem (test_<name>), registered with CTest;
#   one Google Benchmark program per area (bench_<name>).

set(VIREO_SOURCE_ROOT "${CMAKE_SOURCE_DIR}/src")

# vireo_glob_sources(<out-var> <dir> [EXCLUDE_DIRS d...])
# All .cpp and .c files below <dir>, leaving out the listed sub-folders (which hold subsystems of their own).
function(vireo_glob_sources out dir)
    cmake_parse_arguments(ARG "" "" "EXCLUDE_DIRS" ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    foreach(ex IN LISTS ARG_EXCLUDE_DIRS)
        list(FILTER found EXCLUDE REGEX "^${dir}/${ex}/")
    endforeach()
    list(SORT found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# vireo_declare_layer(<target> <dir> [deps...])
# Records that the sources of <dir> belong to <target> and may include from <deps> (and what those reach),
# for the layer test, which checks every include of src/ against these lists.
function(vireo_declare_layer target dir)
    file(RELATIVE_PATH relative "${VIREO_SOURCE_ROOT}" "${dir}")
    set(deps "")
    foreach(dep IN LISTS ARGN)
        if(dep MATCHES "^vireo_")
            list(APPEND deps "${dep}")
        endif()
    endforeach()
    list(JOIN deps " " depText)
    set_property(GLOBAL APPEND PROPERTY VIREO_LAYER_GRAPH "${target} ${relative} ${depText}")
endfunction()

# vireo_write_layer_graph(<file>)
# Writes the recorded layers, one line each: the target, its folder below src/, then its dependencies.
function(vireo_write_layer_graph file)
    get_property(lines GLOBAL PROPERTY VIREO_LAYER_GRAPH)
    list(JOIN lines "\n" text)
    file(WRITE "${file}.new" "${text}\n")
    file(COPY_FILE "${file}.new" "${file}" ONLY_IF_DIFFERENT)
    file(REMOVE "${file}.new")
endfunction()

# vireo_add_library(<name> [DEPS targets...] [PRIVATE_DEPS targets...] [LOADED_DEPS targets...]
#                   [EXCLUDE_DIRS dirs...])
# Defines vireo_<name> from the sources of the calling directory. LOADED_DEPS are shared libraries that the
# library loads by path at run time: they are built first and their headers (their interface) may be
# included, but they are never linked.
function(vireo_add_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;LOADED_DEPS;EXCLUDE_DIRS" ${ARGN})
    vireo_declare_layer(vireo_${name} "${CMAKE_CURRENT_SOURCE_DIR}" ${ARG_DEPS} ${ARG_PRIVATE_DEPS}
                        ${ARG_LOADED_DEPS})
    vireo_glob_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}" EXCLUDE_DIRS ${ARG_EXCLUDE_DIRS})
    set(target vireo_${name})
    if(NOT srcs)
        # A subsystem of headers only, or one whose sources have not landed yet: an interface target keeps
        # its users linking.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${VIREO_SOURCE_ROOT}")
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC "${VIREO_SOURCE_ROOT}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    if(ARG_LOADED_DEPS)
        add_dependencies(${target} ${ARG_LOADED_DEPS})
    endif()
    vireo_apply_warnings(${target})
endfunction()

# vireo_register_suite_tests(<target> <filter> <labels> <launcher> <case-process suites> <costs>
#                            <shared-process groups>)
# Registers the test executable's cases with ctest one suite to a test (one process a suite, named
# <executable without test_>:<suite>), each run through the launcher (a list, may be empty) and labelled
# with the labels: at test time, whenever the executable, the registration or VireoSuiteTests.cmake is
# newer than its list, that script lists the cases the filter selects again. The cases of the case-process
# suites run one to a process (named <executable>:<suite>.<case>); the suites of a shared-process group
# (Suite+Suite...) run in one (named <executable>:<group>); the costs (Suite=seconds, or Group=seconds) are
# the long tests' COST.
set(VIREO_SUITE_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/VireoSuiteTests.cmake")
function(vireo_register_suite_tests target filter labels launcher case_processes costs shared_processes)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    string(REGEX REPLACE "^test_" "" name_prefix "${target}:")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(binary [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${binary}\")
    if(NOT EXISTS [==[${list_file}]==] OR \"\${binary}\" IS_NEWER_THAN [==[${list_file}]==]
       OR [==[${include_file}]==] IS_NEWER_THAN [==[${list_file}]==]
       OR [==[${VIREO_SUITE_TESTS_SCRIPT}]==] IS_NEWER_THAN [==[${list_file}]==])
        set(VIREO_SUITE_BINARY \"\${binary}\")
        set(VIREO_SUITE_LAUNCHER [==[${launcher}]==])
        set(VIREO_SUITE_FILTER [==[${filter}]==])
        set(VIREO_SUITE_LABELS [==[${labels}]==])
        set(VIREO_SUITE_WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
        set(VIREO_SUITE_NAME_PREFIX [==[${name_prefix}]==])
        set(VIREO_SUITE_CASE_PROCESSES [==[${case_processes}]==])
        set(VIREO_SUITE_COSTS [==[${costs}]==])
        set(VIREO_SUITE_SHARED_PROCESSES [==[${shared_processes}]==])
        set(VIREO_SUITE_OUTPUT [==[${list_file}]==])
        include([==[${VIREO_SUITE_TESTS_SCRIPT}]==])
    endif()
    include([==[${list_file}]==])
else()
    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# vireo_add_test(<name> [DIR subdir] [LIBS targets...] [LABELS labels...] [ENV vars...] [THREADS filter]
#                [CASE_PROCESSES suites...] [SHARED_PROCESSES Suite+Suite...] [COSTS Suite=seconds...])
# Defines test_<name> from tests/<name>/*.cpp (or tests/<subdir>/*.cpp) and registers its cases with CTest,
# a suite to a process; the CASE_PROCESSES suites' cases a case to a process (cases that start what the
# process starts once).
# THREADS names, as a GoogleTest filter, the cases whose code runs on several threads: the ThreadSanitizer
# build defines only the executables that have such cases and registers only those, labelled threads. Every
# build fails when a pattern of the filter names no case of the executable (a case renamed or removed).
# SHARED_PROCESSES names groups of suites that run in one process, one test, since their cases share what the
# process makes once. COSTS names the long suites (or groups) with their seconds in the sanitizer build (the
# registered tests' COST), so that ctest starts them first.
set(VIREO_THREAD_FILTER_CHECK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/VireoThreadFilterCheck.cmake")
function(vireo_add_test name)
    cmake_parse_arguments(ARG "" "DIR;THREADS" "LIBS;LABELS;ENV;CASE_PROCESSES;SHARED_PROCESSES;COSTS" ${ARGN})
    if(VIREO_SANITIZE_THREAD)
        if(NOT ARG_THREADS)
            return()
        endif()
        set(ARG_LABELS threads)
    endif()
    if(ARG_DIR)
        set(dir "${CMAKE_SOURCE_DIR}/tests/${ARG_DIR}")
    else()
        set(dir "${CMAKE_SOURCE_DIR}/tests/${name}")
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(SORT srcs)
    if(NOT srcs)
        return()
    endif()
    set(target test_${name})
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} vireo_test_support GTest::gmock)
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    vireo_apply_warnings(${target})
    vireo_apply_test_executable_options(${target})
    # The test environment goes through env(1) as the tests' launcher.
    set(env ${VIREO_TEST_ENVIRONMENT} ${ARG_ENV})
    if(env)
        set(env env ${env})
    endif()
    if(VIREO_SANITIZE_THREAD)
        set(filter "${ARG_THREADS}")
    else()
        set(filter "*")
    endif()
    # Every build checks, once the executable is linked, that each pattern of its THREADS filter names cases
    # it has.
    if(ARG_THREADS AND NOT ARG_THREADS STREQUAL "*")
        list(JOIN env "|" filter_launcher)
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DVIREO_FILTER_BINARY=$<TARGET_FILE:${target}>"
                    "-DVIREO_FILTER_LAUNCHER=${filter_launcher}" "-DVIREO_FILTER=${ARG_THREADS}"
                    -P "${VIREO_THREAD_FILTER_CHECK_SCRIPT}"
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
            VERBATIM)
    endif()
    vireo_register_suite_tests(${target} "${filter}" "${ARG_LABELS}" "${env}" "${ARG_CASE_PROCESSES}"
                               "${ARG_COSTS}" "${ARG_SHARED_PROCESSES}")
endfunction()

# vireo_add_bench(<name> [LIBS targets...])
# Defines bench_<name> from bench/<name>/*.cpp or bench/<name>.cpp.
function(vireo_add_bench name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        "${CMAKE_SOURCE_DIR}/bench/${name}/*.cpp" "${CMAKE_SOURCE_DIR}/bench/${name}.cpp")
    set(target bench_${name})
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
    vireo_apply_warnings(${target})
    vireo_apply_test_code_options(${target})
endfunction()
