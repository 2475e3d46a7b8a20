# The downstream reconnection after a palette change.
target_sources(zntcore PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/downstream_reconnection.cpp
)
