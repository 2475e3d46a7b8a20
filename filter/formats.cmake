# Formats, media type comparison, row reversal and position arithmetic.
target_sources(zntcore PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/format_classes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media_type_compare.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette_format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/position_math.cpp
    ${CMAKE_CURRENT_LIST_DIR}/row_flip.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_format.cpp
)
