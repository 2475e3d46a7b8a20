# The filter's IZNXCommon object, and late-bound clients of the built module.
list(APPEND ZNT_AUTOMATION_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dll_dispatch_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/information_tests.cpp
    ${CMAKE_SOURCE_DIR}/tests/server/loaded_module.cpp
)
