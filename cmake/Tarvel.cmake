# tarvel_library(<name> [DEPS libs...] [TEST_DEPS libs...] [THREAD_TESTS names...])
#
# One static library from the *.cpp files of the calling folder and its
# subfolders, and, when the folder has a tests/ subfolder with *.cpp files, one
# GoogleTest executable <name>_tests registered with CTest. Sources are globbed
# so that adding a file never needs an edit of a shared build file. Tests are
# never library sources, and a subfolder with a CMakeLists.txt of its own is a
# library of its own. THREAD_TESTS: see tarvel_tests.
function(tarvel_library name)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS;THREAD_TESTS" ${ARGN})
  tarvel_library_sources(srcs)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  tarvel_tests(${name} ${name} ${A_TEST_DEPS} THREAD_TESTS ${A_THREAD_TESTS})
endfunction()

# tarvel_library_sources(<out>): the *.cpp files below the calling folder,
# without tests/ folders and without subfolders that build libraries of their
# own.
function(tarvel_library_sources out)
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${root}/*.cpp)
  file(GLOB_RECURSE own_builds LIST_DIRECTORIES false ${root}/*/CMakeLists.txt)
  set(kept)
  foreach(src ${all})
    file(RELATIVE_PATH rel ${root} ${src})
    if(rel MATCHES "(^|/)tests/")
      continue()
    endif()
    set(skip OFF)
    foreach(build ${own_builds})
      get_filename_component(sub ${build} DIRECTORY)
      string(FIND "${src}" "${sub}/" at)
      if(at EQUAL 0)
        set(skip ON)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# tarvel_tests(<prefix> libs... [THREAD_TESTS names...]): the tests/ folder of
# the calling folder as one test executable <prefix>_tests linked with the
# given libraries and the test support (testing/).
#
# THREAD_TESTS names the tests that start threads of their own: every test
# whose full name ("Suite.Test", "Prefix/Suite.Test/0") contains one of the
# names gets the CTest label "threads", which `make test-tsan` runs under
# ThreadSanitizer; the target thread_tests builds their executables.
function(tarvel_tests prefix)
  cmake_parse_arguments(T "" "" "THREAD_TESTS" ${ARGN})
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tsrcs OR TARVEL_FUZZ)
    return()
  endif()
  add_executable(${prefix}_tests ${tsrcs})
  target_link_libraries(${prefix}_tests PRIVATE ${T_UNPARSED_ARGUMENTS} test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${prefix}_tests PRIVATE
    TARVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TARVEL_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  # One value per property: the discovery flattens lists.
  set(properties TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp")
  if(NOT T_THREAD_TESTS)
    gtest_discover_tests(${prefix}_tests
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ${properties})
    return()
  endif()
  # Two discoveries split the executable's tests: the thread tests and the rest.
  list(TRANSFORM T_THREAD_TESTS PREPEND "*")
  list(TRANSFORM T_THREAD_TESTS APPEND "*")
  string(JOIN ":" threads_filter ${T_THREAD_TESTS})
  gtest_discover_tests(${prefix}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TEST_FILTER "${threads_filter}"
    PROPERTIES ${properties} LABELS threads)
  gtest_discover_tests(${prefix}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TEST_FILTER "-${threads_filter}"
    PROPERTIES ${properties})
  add_dependencies(thread_tests ${prefix}_tests)
endfunction()

# tarvel_fuzzer(<name> libs...): the libFuzzer target fuzz_<name> from
# <name>.cpp of the calling folder, linked with the given libraries and built
# by fuzz_all, only in the fuzz configuration (clang).
function(tarvel_fuzzer name)
  set_property(DIRECTORY APPEND PROPERTY tarvel_named_sources ${name}.cpp)
  if(NOT TARVEL_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_all fuzz_${name})
endfunction()

# tarvel_bench(<name> libs...): the benchmark bench_<name> from <name>.cpp of
# the calling folder, linked with the given libraries and the test support,
# built by bench_all only.
function(tarvel_bench name)
  set_property(DIRECTORY APPEND PROPERTY tarvel_named_sources ${name}.cpp)
  add_executable(bench_${name} EXCLUDE_FROM_ALL ${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${ARGN} test_support Threads::Threads)
  add_dependencies(bench_all bench_${name})
endfunction()

# tarvel_check_named_sources(): stops the configuration when a *.cpp of the
# calling folder has no tarvel_fuzzer or tarvel_bench line, so a new source is
# never silently left unbuilt.
function(tarvel_check_named_sources)
  file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_property(named DIRECTORY PROPERTY tarvel_named_sources)
  foreach(src ${sources})
    if(NOT src IN_LIST named)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${src} has no target line in its CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# tarvel_append_section(<program target> <NAME> <file or target>): after the
# program links, puts the file (or the other target's program file) into it
# as its named section, the very last step of its build. The editor carries
# the player this way, as its section "MSS".
function(tarvel_append_section target name source)
  if(TARGET ${source})
    set(file $<TARGET_FILE:${source}>)
    add_dependencies(${target} ${source})
  else()
    set(file ${source})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:append_section> $<TARGET_FILE:${target}> ${name} ${file}
    COMMENT "Appending ${name} to ${target}")
  add_dependencies(${target} append_section)
endfunction()
