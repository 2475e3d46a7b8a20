# Cross build for Windows with clang over the mingw-w64 GCC of the same target: its C++ library
# (the posix variant, whose threads std::thread needs), its runtime objects and the mingw GNU ld.
# The target's toolchain file sets ZNT_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR, then includes this.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${ZNT_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ZNT_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${ZNT_MINGW_TRIPLE}-windres)
# The target's strip: llvm-strip 14 refuses a module that GNU ld linked.
set(CMAKE_STRIP ${ZNT_MINGW_TRIPLE}-strip CACHE FILEPATH "strip for the release package")
set(ZNT_WIDL ${ZNT_MINGW_TRIPLE}-widl CACHE STRING "IDL compiler for the type library")

# The GCC's own folders, asked of it: they carry its version (12-posix on Debian 12, 14-posix on 13).
set(gxx ${ZNT_MINGW_TRIPLE}-g++-posix)
execute_process(COMMAND ${gxx} -print-libgcc-file-name OUTPUT_VARIABLE libgcc
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${gxx} is needed for its C++ library and runtime (run tools/bootstrap)")
endif()
get_filename_component(gcc_dir ${libgcc} DIRECTORY)
execute_process(COMMAND ${gxx} -xc++ -E -v - INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE search)
string(REGEX MATCH "#include <...> search starts here:\n(.*)End of search list" search "${search}")
string(REPLACE "\n" ";" search "${CMAKE_MATCH_1}")
set(cxx_includes)
foreach(dir ${search})
    string(STRIP "${dir}" dir)
    if(dir MATCHES "/c\\+\\+")
        get_filename_component(dir ${dir} REALPATH)
        string(APPEND cxx_includes " -isystem ${dir}")
    endif()
endforeach()

# -B: the GCC's crtbegin.o, which registers the unwind tables (mingw-w64's own registers none, and
# every throw would end in terminate). -pthread: the posix C++ library needs winpthreads.
set(CMAKE_C_FLAGS_INIT "-B${gcc_dir} -pthread")
set(CMAKE_CXX_FLAGS_INIT "-B${gcc_dir} -pthread${cxx_includes}")
# The GNU ld of the target (lld 14 writes the export table of a DLL wrong), and the GCC's libraries.
set(link_flags "-fuse-ld=bfd -L${gcc_dir}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")

set(CMAKE_FIND_ROOT_PATH /usr/${ZNT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
