# qz_add_test(name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest program per test folder concern. Each sets up its own headless Qt and leak
# suppressions (tests/support/TestProgram.cpp), so it runs alike by hand and under ctest.
# The leak suppressions: compiled into each test program for itself, and named by file for the
# programs it starts.
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/lsan.supp QZ_LSAN_LINES REGEX "^leak:")
string(JOIN "\\n" QZ_LSAN_TEXT ${QZ_LSAN_LINES})
# They are the set-up file's own definitions, so that the test sources' compile lines name no
# path of the checkout and a compiler cache serves them in any clone.
function(qz_test_program_setup target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/TestProgram.cpp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/TestProgram.cpp PROPERTIES
    COMPILE_DEFINITIONS "QZ_LSAN_SUPPRESSIONS=\"${QZ_LSAN_TEXT}\\n\";QZ_LSAN_FILE=\"${CMAKE_SOURCE_DIR}/tests/lsan.supp\"")
endfunction()

# The support sources that test programs list among their own (the one QApplication, the text-fit
# checks) are compiled once, into an object library that each of those programs links, instead of
# once in every program.
set(QZ_SHARED_TEST_SOURCES QtTestApp TextFit)
function(qz_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  foreach(shared ${QZ_SHARED_TEST_SOURCES})
    set(source ${CMAKE_SOURCE_DIR}/tests/support/${shared}.cpp)
    if(NOT source IN_LIST T_SOURCES)
      continue()
    endif()
    list(REMOVE_ITEM T_SOURCES ${source})
    if(NOT TARGET qz_test_${shared})
      add_library(qz_test_${shared} OBJECT ${source})
      target_link_libraries(qz_test_${shared} PUBLIC Qt6::Widgets GTest::gtest)
      target_include_directories(qz_test_${shared} PUBLIC ${CMAKE_SOURCE_DIR}/tests)
    endif()
    list(APPEND T_LIBS qz_test_${shared})
  endforeach()
  add_executable(${name} ${T_SOURCES})
  qz_test_program_setup(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# qz_add_bench(name SOURCES ... LIBS ...)
function(qz_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# qz_add_fuzzer(name SOURCES ... LIBS ... CORPUS dir)
# Always builds <name>_replay, which runs the target over every file of the seed corpus under
# ctest; with QZ_FUZZ on clang it also builds the libFuzzer program <name>, one of the target
# `fuzz`, and lists it with its seeds in fuzz-targets.txt of the build folder (scripts/fuzz runs
# them from there).
set(QZ_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz-targets.txt)
if(QZ_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  file(WRITE ${QZ_FUZZ_LIST} "")
  add_custom_target(fuzz)
endif()
function(qz_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  qz_test_program_setup(${name}_replay)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS} Threads::Threads)
  target_include_directories(${name}_replay PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME ${name}_replay COMMAND ${name}_replay ${F_CORPUS})
  set_tests_properties(${name}_replay PROPERTIES TIMEOUT 600)
  if(QZ_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    add_dependencies(fuzz ${name})
    file(APPEND ${QZ_FUZZ_LIST} "${name} ${F_CORPUS}\n")
  endif()
endfunction()
