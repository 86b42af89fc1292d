# Registers a GoogleTest program's tests with CTest one suite at a time: run after the program is
# linked (cmake -P), it lists the program's tests and writes a CTest file with one test per suite,
# which runs that suite's tests in one process. Under the sanitizers a program's start (registering
# its instrumented globals, mapping the shadow memory) costs about half a second of CPU, more than
# most of its tests: one start per suite instead of one per test took about 60 % of the sanitizer
# tests' CPU time away. Suites whose tests are all disabled are left out, as CTest would skip them.
# Variables: PROGRAM (the program's path), OUT (the CTest file), ARGS (arguments for each run, a
# list), TIMEOUT (seconds per suite), WORKING_DIRECTORY.
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    # A suite counts once one of its tests would run.
    set(test "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT test MATCHES "^DISABLED_" AND NOT suite IN_LIST suites)
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()
set(args "")
foreach(arg IN LISTS ARGS)
  string(APPEND args " [==[${arg}]==]")
endforeach()
set(content "")
foreach(suite IN LISTS suites)
  string(APPEND content "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==]${args})\n"
                        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE "${OUT}" "${content}")
