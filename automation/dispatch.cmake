# The shared IDispatch of the filter's interface objects.
target_sources(zntcore PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dispatch_helper.cpp
)
