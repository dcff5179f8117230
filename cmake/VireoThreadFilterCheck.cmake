# Run after a test executable with a THREADS filter (vireo_add_test) is linked, in every configuration:
# each pattern of the filter, those it runs and those it leaves out, must name at least one of the
# executable's cases. The ThreadSanitizer build runs only the cases the filter selects, so a renamed or
# removed case would otherwise drop out of the threaded runs without a word; here the build stops and
# names the pattern instead.
#
# Inputs: VIREO_FILTER_BINARY, VIREO_FILTER_LAUNCHER (the tests' launcher, its words joined by "|", may be
# empty), VIREO_FILTER (a GoogleTest filter: patterns joined by ":", those after the first "-" left out).

string(REPLACE "|" ";" launcher "${VIREO_FILTER_LAUNCHER}")
execute_process(
    COMMAND ${launcher} "${VIREO_FILTER_BINARY}" --gtest_list_tests
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_status)
if(NOT listing_status EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${VIREO_FILTER_BINARY} failed (${listing_status}):\n"
                        "${listing}\n${listing_errors}")
endif()

# Every case's full name (Suite.Case, Prefix/Suite.Case/Index), one a line, with a line break before the
# first and after the last, so that a pattern matches a whole line.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(names "\n")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^  ([^ ]+)")
        if(NOT suite STREQUAL "")
            string(APPEND names "${suite}.${CMAKE_MATCH_1}\n")
        endif()
    elseif(line MATCHES "^([^ #]+)\\.")
        set(suite "${CMAKE_MATCH_1}")
    endif()
endforeach()

# The filter's patterns, those it runs and those it leaves out alike; "*" matches any run of characters
# and "?" any one, as GoogleTest's filter does.
string(REPLACE "-" ":" patterns "${VIREO_FILTER}")
string(REPLACE ":" ";" patterns "${patterns}")
set(unmatched "")
foreach(pattern IN LISTS patterns)
    if(pattern STREQUAL "")
        continue()
    endif()
    string(REGEX REPLACE "([][.+()^$|\\\\])" "\\\\\\1" expression "${pattern}")
    string(REPLACE "*" "[^\n]*" expression "${expression}")
    string(REPLACE "?" "[^\n]" expression "${expression}")
    if(NOT names MATCHES "\n${expression}\n")
        list(APPEND unmatched "${pattern}")
    endif()
endforeach()
if(unmatched)
    list(JOIN unmatched "\n  " unmatched_text)
    message(FATAL_ERROR "The ThreadSanitizer filter (THREADS) of ${VIREO_FILTER_BINARY} names cases it does "
                        "not have; rename or remove these patterns where its vireo_add_test gives it:\n"
                        "  ${unmatched_text}")
endif()
