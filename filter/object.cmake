# The filter object, its pins, the frame step and the stream position.
target_sources(zntcore PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/video_callback_filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_callback_info.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_callback_install.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_callback_palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_callback_pins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_callback_position.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_callback_transform.cpp
)
