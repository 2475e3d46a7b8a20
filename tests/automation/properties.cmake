# The filter's IZNTCallback object, with the filter tests' graph fixture.
list(APPEND ZNT_AUTOMATION_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/callback_properties_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette_variant.cpp
    ${CMAKE_SOURCE_DIR}/tests/filter/callback_graph.cpp
)
