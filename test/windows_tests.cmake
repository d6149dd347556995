# The Windows executable, tested from Linux under wine: the transcript table
# through the Linux test runner, the import table, and a real wine console.
find_program(WINE wine REQUIRED)
find_program(WINESERVER wineserver REQUIRED)
find_program(OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
set(FACTORIAL_HOST_TESTS "${PROJECT_SOURCE_DIR}/build/release/test/factorial_tests" CACHE FILEPATH
    "The Linux test runner that drives factorial.exe (built by the release preset)")

add_executable(console_codepages console_codepages.cpp)

set(wine_env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "WINEDEBUG=-all")

# The prefix is made once (its first start takes several seconds) and wine's
# server is ended afterwards, so that no process outlives the run.
add_test(NAME wine_start COMMAND "${WINE}" cmd /c exit)
# -k fails when the server has already gone by itself; -w waits until it has.
add_test(NAME wine_stop COMMAND sh -c "\"$0\" -k 2>/dev/null; \"$0\" -w" "${WINESERVER}")
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120 ENVIRONMENT "${wine_env}")
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${wine_env}")

add_test(NAME windows_transcripts
         COMMAND "${FACTORIAL_HOST_TESTS}" "--gtest_filter=Transcripts/BinaryTranscript.*:BinaryDialogue.*:BinaryWriteFailure.*")
# Passes only when tests ran and none failed: a filter that matched nothing
# must not look like success.
set_tests_properties(windows_transcripts PROPERTIES TIMEOUT 600
  PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [1-9][0-9]* tests?\\."
  FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]"
  ENVIRONMENT "${wine_env};FACTORIAL_COMMAND=${WINE} $<TARGET_FILE:factorial>;FACTORIAL_OUTPUT_CRLF=1")

add_test(NAME windows_console
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows_console_test.sh" "$<TARGET_FILE:factorial>"
                 "$<TARGET_FILE:console_codepages>")
set_tests_properties(windows_console PROPERTIES TIMEOUT 120 ENVIRONMENT "${wine_env}")

set_tests_properties(windows_transcripts windows_console PROPERTIES FIXTURES_REQUIRED wine)

add_test(NAME windows_imports
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/windows_imports_test.sh" "${OBJDUMP}" "$<TARGET_FILE:factorial>")
