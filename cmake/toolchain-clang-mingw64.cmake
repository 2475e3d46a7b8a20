# Cross build for 64-bit Windows with clang (the second compiler; see clang-mingw.cmake).
set(ZNT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)
