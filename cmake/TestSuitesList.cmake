# Run after a test program is linked: lists its tests and writes one ctest entry per test suite, so that
# a suite's tests share one start of the program. Suites named in ISOLATED (a ';'-list) change state that
# outlives a test and get one entry per test; a suite longer than CHUNK tests is run in parts of CHUNK so
# that ctest can spread it over the cores. Disabled tests are helpers that other tests start and are left
# out.
#
# Inputs: TEST_EXECUTABLE, CTEST_FILE, ISOLATED, CHUNK, LSAN_SUPPRESSIONS.

execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${errors}\n${listing}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(tests_${suite} "")
    elseif(line MATCHES "^  ([^ ]+)" AND suite)
        set(name "${CMAKE_MATCH_1}")
        if(NOT name MATCHES "^DISABLED_" AND NOT suite MATCHES "^DISABLED_")
            list(APPEND tests_${suite} "${name}")
        endif()
    endif()
endforeach()

set(content "")
set(properties "ENVIRONMENT [==[LSAN_OPTIONS=suppressions=${LSAN_SUPPRESSIONS}]==] SKIP_RETURN_CODE 77")
macro(add_entry entry_name filter)
    string(APPEND content
        "add_test([==[${entry_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${entry_name}]==] PROPERTIES ${properties})\n")
endmacro()

foreach(suite IN LISTS suites)
    set(tests ${tests_${suite}})
    list(LENGTH tests count)
    if(count EQUAL 0)
        continue()
    endif()
    list(FIND ISOLATED "${suite}" isolated)
    if(NOT isolated EQUAL -1)
        foreach(test IN LISTS tests)
            add_entry("${suite}.${test}" "${suite}.${test}")
        endforeach()
    elseif(count GREATER CHUNK)
        set(part 0)
        set(filter "")
        set(in_part 0)
        foreach(test IN LISTS tests)
            if(filter)
                string(APPEND filter ":")
            endif()
            string(APPEND filter "${suite}.${test}")
            math(EXPR in_part "${in_part} + 1")
            if(in_part EQUAL CHUNK)
                math(EXPR part "${part} + 1")
                add_entry("${suite}#${part}" "${filter}")
                set(filter "")
                set(in_part 0)
            endif()
        endforeach()
        if(filter)
            math(EXPR part "${part} + 1")
            add_entry("${suite}#${part}" "${filter}")
        endif()
    else()
        add_entry("${suite}" "${suite}.*")
    endif()
endforeach()

file(WRITE "${CTEST_FILE}" "${content}")
