# Each logic library takes every source of its folder, so adding a file needs no CMake edit.
function(velmora3_logic_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# Headers that most sources of the windows and of the tests include. With VELMORA3_PCH each
# target precompiles them once instead of parsing them again for every source: most of the time
# of a build from scratch, which is what CI does.
set(VELMORA3_QT_PCH <QApplication> <QComboBox> <QDialog> <QHBoxLayout> <QKeyEvent> <QLabel>
    <QLineEdit> <QPainter> <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)
set(VELMORA3_TEST_PCH <gtest/gtest.h> <gmock/gmock.h>)

# CTest ends a test case that runs longer than this; the watchdog linked into every test program
# (tests/support/watchdog) ends it first, with the stacks of its threads.
set(VELMORA3_TEST_TIMEOUT 300)
math(EXPR VELMORA3_TEST_HANG_SECONDS "${VELMORA3_TEST_TIMEOUT} - 60")

# One GoogleTest program per test folder, registered with CTest case by case.
function(velmora3_test_program name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock
    velmora3_test_watchdog)
  if(VELMORA3_PCH)
    target_precompile_headers(${name} PRIVATE ${VELMORA3_TEST_PCH})
  endif()
  target_compile_definitions(${name} PRIVATE
    VELMORA3_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VELMORA3_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # An empty ENVIRONMENT would swallow the property after it, so it is passed only when set.
  # CMake's GoogleTest module gives every discovered test the SKIP_REGULAR_EXPRESSION
  # "\\[  SKIPPED \\]": a test that calls GTEST_SKIP counts as skipped, not passed.
  set(properties TIMEOUT ${VELMORA3_TEST_TIMEOUT})
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
