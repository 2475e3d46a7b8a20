# Script mode: both modules in one 64-bit prefix, as on 64-bit Windows. Each is registered by the
# regsvr32 of its bitness and used by the client tests of its bitness in processes of their own; then
# each is unregistered in turn while the other's clients must still pass.
#   cmake -DWINE=<tools/wine> -DPREFIX=<prefix> -DX86_DIR=<32-bit module's folder>
#         -DX64_DIR=<64-bit module's folder> -P both_bitnesses.cmake
# Each folder holds ZNTCalBk2.dll and server_client_tests.exe of its build.
cmake_minimum_required(VERSION 3.20)
foreach(input WINE PREFIX X86_DIR X64_DIR)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "both_bitnesses: ${input} is not set")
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

function(run what dir)
    execute_process(COMMAND ${wine} ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        string(REGEX REPLACE "^(.*\n)?((.*\n){0,40}.*)$" "\\2" tail "${out}")
        message(FATAL_ERROR "both_bitnesses: ${what} failed (${rc}):\n${tail}")
    endif()
    message(STATUS "${what}: passed")
endfunction()

function(register arch)
    run("registering the ${arch} module" "${${arch}_DIR}" ${regsvr32_${arch}} /s ZNTCalBk2.dll)
endfunction()
function(unregister arch)
    run("unregistering the ${arch} module" "${${arch}_DIR}" ${regsvr32_${arch}} /u /s ZNTCalBk2.dll)
endfunction()
function(clients arch when)
    run("the ${arch} clients ${when}" "${${arch}_DIR}" server_client_tests.exe)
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
