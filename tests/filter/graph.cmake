# The filter object in Wine's filter graph: interfaces, connections, the frame step, the position
# and the marshalled callback.
list(APPEND ZNT_FILTER_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/callback_graph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/connection_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_path_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/marshalled_callback_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/object_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/position_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/row_order_tests.cpp
)
