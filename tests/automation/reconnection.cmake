# The downstream reconnection, in Wine's graph and against hostile doubles.
list(APPEND ZNT_AUTOMATION_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fake_chain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reconnection_tests.cpp
)
