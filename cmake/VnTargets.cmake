# Shared settings for every target of the project.

if(VN_ENABLE_SANITIZERS)
  # float-cast-overflow (a too large floating value cast to an integer) is outside GCC's
  # "undefined" group; clang's includes it already.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
endif()
if(VN_ENABLE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# C++17 and warnings for one of our own targets.
function(vn_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VN_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The sanitizer build's runtime defaults for an executable (tools/SanitizerDefaults.cpp).
function(vn_link_sanitizer_defaults target)
  if(TARGET vn_sanitizer_defaults)
    target_link_libraries(${target} PRIVATE vn_sanitizer_defaults)
  endif()
endfunction()

# vn_add_test(NAME name SOURCES a.cpp ... [LIBS lib ...] [LABELS label ...])
# One GoogleTest executable, its cases registered with CTest. Tests that need an X display
# carry the label "display" so they can be run alone (ctest -L display).
function(vn_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  vn_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vn_link_sanitizer_defaults(${T_NAME})
  target_compile_definitions(${T_NAME} PRIVATE VN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               VN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # PRE_TEST: listing the cases at build time would need a display for GL suites.
  set(props TIMEOUT 300)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# Fuzzer builds instrument every library for coverage; the fuzz targets add the driver.
if(VN_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# vn_add_listed_subdirectories(dir ...): adds each listed folder of the current source
# directory. A listed folder without a CMakeLists.txt is an error, and so is a folder below
# that has one but is not listed (its code would silently not be built).
function(vn_add_listed_subdirectories)
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${here})
  foreach(dir ${ARGN})
    if(NOT EXISTS ${here}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${where}/${dir}/CMakeLists.txt is missing, but ${where}/CMakeLists.txt lists ${dir}")
    endif()
    add_subdirectory(${dir})
  endforeach()
  file(GLOB_RECURSE found RELATIVE ${here} ${here}/*/CMakeLists.txt)
  foreach(file ${found})
    get_filename_component(dir ${file} DIRECTORY)
    # A folder below a listed one is that folder's business.
    set(covered FALSE)
    foreach(listed ${ARGN})
      if(dir STREQUAL listed OR dir MATCHES "^${listed}/")
        set(covered TRUE)
      endif()
    endforeach()
    if(NOT covered)
      message(FATAL_ERROR "${where}/${dir} has a CMakeLists.txt but ${where}/CMakeLists.txt does not list it")
    endif()
  endforeach()
endfunction()
