# Run by ctest (through the include file vireo_register_suite_tests writes) whenever a test executable is
# newer than its list: asks the executable for its cases (--gtest_list_tests, through the tests' launcher and
# with the executable's filter) and writes one ctest test per suite, which runs the suite's cases in one
# process. A sanitized executable takes a good part of a second to start, so one process per case made the
# start-ups most of the test run.
#
# Inputs (set by the include file): VIREO_SUITE_BINARY, VIREO_SUITE_LAUNCHER (a list, may be empty),
# VIREO_SUITE_FILTER (a GoogleTest filter, may be empty), VIREO_SUITE_LABELS (a list, may be empty),
# VIREO_SUITE_CASE_PROCESSES (the suites whose cases run one to a process), VIREO_SUITE_COSTS (a list of
# Suite=seconds, may be empty: the long suites' costs), VIREO_SUITE_SHARED_PROCESSES (a list of groups
# Suite+Suite..., may be empty: suites that run in one process), VIREO_SUITE_WORKING_DIRECTORY,
# VIREO_SUITE_NAME_PREFIX (what each test's name starts with, before the
# suite's), VIREO_SUITE_OUTPUT (the file of add_test calls written).

execute_process(
    COMMAND ${VIREO_SUITE_LAUNCHER} "${VIREO_SUITE_BINARY}" --gtest_list_tests
            "--gtest_filter=${VIREO_SUITE_FILTER}"
    WORKING_DIRECTORY "${VIREO_SUITE_WORKING_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_status)
if(NOT listing_status EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${VIREO_SUITE_BINARY} failed (${listing_status}):\n"
                        "${listing}\n${listing_errors}")
endif()

# The listing: a suite line ("Suite." or "Prefix/Suite.", maybe followed by "  # TypeParam = ..."), then
# its cases indented by two spaces (maybe followed by "  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+)")
        if(suite STREQUAL "")
            continue()
        endif()
        set(case "${CMAKE_MATCH_1}")
        if(case MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
            continue()
        endif()
        list(APPEND "cases_${suite}" "${suite}.${case}")
    elseif(line MATCHES "^([^ #]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
    endif()
endforeach()

# A suite's cost (its seconds in the sanitizer build), by its name: ctest starts the costliest tests first,
# so that a long one does not start last and run alone while the other jobs stand idle. Where ctest has
# timed a run of its own (Testing/Temporary/CTestCostData.txt) it orders the other tests by those times.
foreach(entry IN LISTS VIREO_SUITE_COSTS)
    if(NOT entry MATCHES "^([^=]+)=([0-9]+)$")
        message(FATAL_ERROR "A suite's cost is Suite=seconds, not '${entry}'")
    endif()
    set("cost_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
endforeach()

# One test: its name, its filter, its suite.
set(content "")
macro(vireo_suite_test name pattern suite)
    set(command "")
    foreach(word IN LISTS VIREO_SUITE_LAUNCHER)
        string(APPEND command " [==[${word}]==]")
    endforeach()
    string(APPEND content
           "add_test([==[${name}]==]${command} [==[${VIREO_SUITE_BINARY}]==] [==[--gtest_filter=${pattern}]==])\n"
           "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY "
           "[==[${VIREO_SUITE_WORKING_DIRECTORY}]==]")
    if(VIREO_SUITE_LABELS)
        string(APPEND content " LABELS [==[${VIREO_SUITE_LABELS}]==]")
    endif()
    if(DEFINED "cost_${suite}")
        string(APPEND content " COST ${cost_${suite}}")
    endif()
    string(APPEND content ")\n")
endmacro()

# A suite's filter: without a filter its pattern; with one its chosen cases by name.
macro(vireo_suite_pattern out suite)
    if(VIREO_SUITE_FILTER STREQUAL "" OR VIREO_SUITE_FILTER STREQUAL "*")
        set(${out} "${suite}.*")
    else()
        list(JOIN "cases_${suite}" ":" ${out})
    endif()
endmacro()

# The groups of suites that run together in one process (their cases share what the process makes once,
# such as a run of the program several cases read): each group, Suite+Suite..., is one test named after
# it, which runs those of its suites that have cases, in place of the first.
set(grouped_suites "")
foreach(group IN LISTS VIREO_SUITE_SHARED_PROCESSES)
    string(REPLACE "+" ";" members "${group}")
    set(group_patterns "")
    set(group_first "")
    foreach(member IN LISTS members)
        if(NOT cases_${member})
            continue()
        endif()
        if(group_first STREQUAL "")
            set(group_first "${member}")
        endif()
        list(APPEND grouped_suites "${member}")
        vireo_suite_pattern(member_pattern "${member}")
        list(APPEND group_patterns "${member_pattern}")
    endforeach()
    if(NOT group_first STREQUAL "")
        list(JOIN group_patterns ":" "group_pattern_${group_first}")
        set("group_name_${group_first}" "${group}")
    endif()
endforeach()

foreach(suite IN LISTS suites)
    if(NOT cases_${suite})
        continue()
    endif()
    if(DEFINED "group_name_${suite}")
        set(group "${group_name_${suite}}")
        vireo_suite_test("${VIREO_SUITE_NAME_PREFIX}${group}" "${group_pattern_${suite}}" "${group}")
        continue()
    endif()
    list(FIND grouped_suites "${suite}" in_group)
    if(in_group GREATER -1)
        continue()
    endif()
    # A suite whose cases each need a process of their own (they start what starts once a process).
    list(FIND VIREO_SUITE_CASE_PROCESSES "${suite}" own_processes)
    if(own_processes GREATER -1)
        foreach(case IN LISTS "cases_${suite}")
            vireo_suite_test("${VIREO_SUITE_NAME_PREFIX}${case}" "${case}" "${suite}")
        endforeach()
        continue()
    endif()
    vireo_suite_pattern(pattern "${suite}")
    # Suites of one name in two executables stay apart: the test is named after both.
    vireo_suite_test("${VIREO_SUITE_NAME_PREFIX}${suite}" "${pattern}" "${suite}")
endforeach()
file(WRITE "${VIREO_SUITE_OUTPUT}" "${content}")
