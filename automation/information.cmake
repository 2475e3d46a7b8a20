# The filter's IZNXCommon object.
target_sources(zntcore PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/filter_information.cpp
)
