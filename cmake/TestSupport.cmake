# What the tests and the measurements share, compiled once: the helpers of
# tests/support/ (the emulated terminal, the headless runner, the telnet
# peer) and the end-to-end helpers of tests/e2e/ (every file there but the
# *_test.cpp ones: the pseudo-terminal, socat and ssh hosts, the web caller).
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
file(GLOB KVR_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/support/*.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/*.cpp)
list(FILTER KVR_TEST_SUPPORT_SOURCES EXCLUDE REGEX "_test\\.cpp$")
add_library(kvr_test_support STATIC ${KVR_TEST_SUPPORT_SOURCES})
target_include_directories(kvr_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
# The socat launcher reports its faults through GoogleTest.
target_link_libraries(kvr_test_support PUBLIC kvr_program GTest::gtest PkgConfig::VTERM util Threads::Threads)
target_compile_definitions(kvr_test_support PUBLIC KVR_APP_PATH="$<TARGET_FILE:kvr-app>"
  KVR_HOSTING_DOC_PATH="${CMAKE_SOURCE_DIR}/doc/hosting.md")
