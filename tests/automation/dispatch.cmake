# Type library and IDispatch. The program carries the module's type library resource, so that
# CDispatchHelper (g_hInst null: the program's own file) reads it as the DLL does.
list(APPEND ZNT_AUTOMATION_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dispatch_helper_tests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/typelib_walk_tests.cpp
    ${CMAKE_SOURCE_DIR}/server/typelib.rc
)
set_source_files_properties(${CMAKE_SOURCE_DIR}/server/typelib.rc PROPERTIES OBJECT_DEPENDS ${zntcallback_TLB})
