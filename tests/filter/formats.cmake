# The format check, media type comparison, row reversal and position arithmetic tables.
list(APPEND ZNT_FILTER_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fake_graph.cpp   # also for the graph tests
    ${CMAKE_CURRENT_LIST_DIR}/formats_bounds_table_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formats_check_table_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formats_compare_table_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formats_guarded_buffer_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formats_position_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formats_row_flip_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/formats_video_block.cpp
)
