# Run by ctest (through the include file vireo_register_suite_tests writes) whenever a test executable is
# newer than its list: asks the executable for its cases (--gtest_list_tests, through the tests' launcher and
# with the executable's filter) and writes one ctest test per suite, which runs the suite's cases in one
# process. A sanitized executable takes a good part of a second to start, so one process per case made the
# start-ups most of the test run.
#
# Inputs (set by the include file): VIREO_SUITE_BINARY, VIREO_SUITE_LAUNCHER (a list, may be empty),
# VIREO_SUITE_FILTER (a GoogleTest filter, may be empty), VIREO_SUITE_LABELS (a list, may be empty),
# VIREO_SUITE_CASE_PROCESSES (the suites whose cases run one to a process), VIREO_SUITE_WORKING_DIRECTORY,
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

# One test: its name, its filter.
set(content "")
macro(vireo_suite_test name pattern)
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
    string(APPEND content ")\n")
endmacro()

foreach(suite IN LISTS suites)
    if(NOT cases_${suite})
        continue()
    endif()
    # A suite whose cases each need a process of their own (they start what starts once a process).
    list(FIND VIREO_SUITE_CASE_PROCESSES "${suite}" own_processes)
    if(own_processes GREATER -1)
        foreach(case IN LISTS "cases_${suite}")
            vireo_suite_test("${VIREO_SUITE_NAME_PREFIX}${case}" "${case}")
        endforeach()
        continue()
    endif()
    # Without a filter the suite's pattern; with one the suite's chosen cases by name.
    if(VIREO_SUITE_FILTER STREQUAL "" OR VIREO_SUITE_FILTER STREQUAL "*")
        set(pattern "${suite}.*")
    else()
        list(JOIN "cases_${suite}" ":" pattern)
    endif()
    # Suites of one name in two executables stay apart: the test is named after both.
    vireo_suite_test("${VIREO_SUITE_NAME_PREFIX}${suite}" "${pattern}")
endforeach()
file(WRITE "${VIREO_SUITE_OUTPUT}" "${content}")
