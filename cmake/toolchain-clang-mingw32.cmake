# Cross build for 32-bit Windows with clang (the second compiler; see clang-mingw.cmake).
set(ZNT_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
