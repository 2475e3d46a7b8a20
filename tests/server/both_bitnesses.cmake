# Script mode: both modules in one 64-bit prefix, as on 64-bit Windows. Each is registered by the
# regsvr32 of its bitness and used by the client tests of its bitness in processes of their own, and
# by the C sample of its bitness on a real file (so Wine's GStreamer runs in both bitnesses in one
# prefix); then each is unregistered in turn while the other's clients must still pass.
#   cmake -DWINE=<tools/wine> -DPREFIX=<prefix> -DX86_DIR=<32-bit module's folder>
#         -DX64_DIR=<64-bit module's folder> -DX86_SAMPLE=<32-bit sample_c.exe>
#         -DX64_SAMPLE=<64-bit sample_c.exe> -DCLIP=<uncompressed AVI of 10 160x120 frames>
#         -P both_bitnesses.cmake
# Each folder holds ZNTCalBk2.dll and server_client_tests.exe of its build.
cmake_minimum_required(VERSION 3.20)
foreach(input WINE PREFIX X86_DIR X64_DIR X86_SAMPLE X64_SAMPLE CLIP)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "both_bitnesses: ${input} is not set")
    endif()
endforeach()
foreach(file "${X86_SAMPLE}" "${X64_SAMPLE}" "${CLIP}")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "both_bitnesses: ${file} is missing")
    endif()
endforeach()
foreach(dir "${X86_DIR}" "${X64_DIR}")
    foreach(file ZNTCalBk2.dll server_client_tests.exe)
        if(NOT EXISTS "${dir}/${file}")
            message(FATAL_ERROR "both_bitnesses: ${dir}/${file} is missing (build both modules: tools/build)")
        endif()
    endforeach()
endforeach()

set(wine "${WINE}" --prefix "${PREFIX}" --arch win64)
# In a 64-bit prefix "regsvr32" is the 64-bit one; the 32-bit one is SysWOW64's, as on Windows.
set(regsvr32_X86 "C:\\windows\\syswow64\\regsvr32.exe")
set(regsvr32_X64 regsvr32)

# A step that hangs (a crashed sample waits in Wine's debugger) fails with its name, not at ctest's limit.
function(run what dir)
    execute_process(COMMAND ${wine} ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 60)
    if(NOT rc EQUAL 0)
        string(REGEX REPLACE "^(.*\n)?((.*\n){0,40}.*)$" "\\2" tail "${out}")
        message(FATAL_ERROR "both_bitnesses: ${what} failed (${rc}):\n${tail}")
    endif()
    message(STATUS "${what}: passed")
    set(out "${out}" PARENT_SCOPE)
endfunction()

function(register arch)
    run("registering the ${arch} module" "${${arch}_DIR}" ${regsvr32_${arch}} /s ZNTCalBk2.dll)
endfunction()
function(unregister arch)
    run("unregistering the ${arch} module" "${${arch}_DIR}" ${regsvr32_${arch}} /u /s ZNTCalBk2.dll)
endfunction()
function(clients arch when)
    run("the ${arch} clients ${when}" "${${arch}_DIR}" server_client_tests.exe)
    get_filename_component(clip_dir "${CLIP}" DIRECTORY)
    get_filename_component(clip_name "${CLIP}" NAME)
    run("the ${arch} sample ${when}" "${clip_dir}" "${${arch}_SAMPLE}" "${clip_name}")
    if(NOT out MATCHES "frames 10: 6 passed, 2 dropped, 2 repeated")
        message(FATAL_ERROR "both_bitnesses: the ${arch} sample ${when} printed:\n${out}")
    endif()
endfunction()

execute_process(COMMAND ${wine} --start)
register(X86)
register(X64)
clients(X86 "with both registered")
clients(X64 "with both registered")
unregister(X86)
clients(X64 "with the x86 module unregistered")
register(X86)
unregister(X64)
clients(X86 "with the x64 module unregistered")
unregister(X86)
