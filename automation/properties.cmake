# The filter's IZNTCallback object.
target_sources(zntcore PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/callback_properties.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette_array.cpp
)
