# Script mode: the samples as a user builds them from the package. Unpacks the package into WORK_DIR (a
# folder outside the source tree) and registers its module of the bitness ARCH. In each sample's folder
# it checks that the make line the sample's own comment gives for that module (for x86 the plain make,
# for x64 each 64-bit line) runs the build line the comment gives, with the values that line sets, and
# runs it; each program that can run here then runs on the clip and its lines are checked. The build's
# module is registered again, whatever happened.
#   cmake -DZIP=<package> -DWORK_DIR=<folder> -DARCH=<x86|x64> -DWINE=<tools/wine|--prefix|prefix>
#         -DCLIP=<clip> -DEXPECT=<patterns> -DEXPECT_PASCAL=<patterns>
#         -DMODULE_DIR=<the build's module folder> -DLANGUAGES=<c|cpp|...> [-DFPC=<compiler|arguments>]
#         [-DCSC=<compiler>] -P build_samples.cmake
# WINE runs the regsvr32 and the programs of that bitness. FPC and CSC stand in for the fpc and csc a
# Windows user has on the PATH: they become scripts of those names in WORK_DIR/bin, first on the PATH
# make sees.
cmake_minimum_required(VERSION 3.20)

set(failures "")
if(NOT ARCH MATCHES "^(x86|x64)$")
    message(FATAL_ERROR "package samples: ARCH is x86 or x64, not '${ARCH}'")
endif()
macro(fail)
    string(JOIN "" text ${ARGN})
    string(APPEND failures "package samples: ${text}\n")
endmacro()

string(REPLACE "|" ";" wine "${WINE}")
string(REPLACE "|" ";" languages "${LANGUAGES}")
set(package ${WORK_DIR}/package)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${package} ${WORK_DIR}/bin)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${package} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "package samples: unpacking ${ZIP} failed (${rc})")
endif()

# Stand-ins for a Windows user's compilers.
if(FPC)
    string(REPLACE "|" "\" \"" fpc_words "${FPC}")
    file(WRITE ${WORK_DIR}/bin/fpc "#!/bin/sh\nmkdir -p '${WORK_DIR}/fpc-units'\nexec \"${fpc_words}\" -FU'${WORK_DIR}/fpc-units' \"$@\"\n")
endif()
if(CSC)
    file(WRITE ${WORK_DIR}/bin/csc "#!/bin/sh\nexec '${CSC}' \"$@\"\n")
endif()
file(CHMOD_RECURSE ${WORK_DIR}/bin FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(path "${WORK_DIR}/bin:$ENV{PATH}")

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/sample_lines.cmake)

# The line make runs for a documented make line: the build line the comment gives with each
# variable's Makefile default replaced by the value the make line sets. A default that is not in the
# build line exactly once, or an argument that sets no variable, is a fault of the comment or the
# Makefile.
function(expected_line makefile documented makeLine out)
    set(line "${documented}")
    string(REGEX REPLACE "^make ?" "" arguments "${makeLine}")
    separate_arguments(arguments UNIX_COMMAND "${arguments}")
    file(STRINGS ${makefile} assignments REGEX "^[A-Z]+ = ")
    foreach(argument IN LISTS arguments)
        if(NOT argument MATCHES "^([A-Z]+)=(.*)$")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        set(default "")
        foreach(assignment IN LISTS assignments)
            if(assignment MATCHES "^${name} = (.*)$")
                set(default "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        if(default STREQUAL "")
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        string(REPLACE "${default}" "" without "${line}")
        string(LENGTH "${line}" withLength)
        string(LENGTH "${without}" withoutLength)
        string(LENGTH "${default}" defaultLength)
        math(EXPR count "(${withLength} - ${withoutLength}) / ${defaultLength}")
        if(NOT count EQUAL 1)
            set(${out} "" PARENT_SCOPE)
            return()
        endif()
        string(REPLACE "${default}" "${value}" line "${line}")
    endforeach()
    set(${out} "${line}" PARENT_SCOPE)
endfunction()

# The PE machine of a program: x86 or x64 (or the field's bytes for any other).
function(program_machine program out)
    file(READ ${program} offset OFFSET 60 LIMIT 4 HEX)
    # Math on a short read would end the script before the build's module is registered again.
    if(NOT offset MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
        set(${out} "no PE file" PARENT_SCOPE)
        return()
    endif()
    string(REGEX REPLACE "^(..)(..)(..)(..)$" "\\4\\3\\2\\1" offset "${offset}")
    math(EXPR offset "0x${offset} + 4")
    file(READ ${program} machine OFFSET ${offset} LIMIT 2 HEX)
    if(machine STREQUAL "4c01")
        set(machine x86)
    elseif(machine STREQUAL "6486")
        set(machine x64)
    endif()
    set(${out} "${machine}" PARENT_SCOPE)
endfunction()

# Registered as a user registers it, with the regsvr32 of its bitness.
execute_process(COMMAND ${wine} regsvr32 /s ZNTCalBk2.dll WORKING_DIRECTORY ${package}/${ARCH}
    RESULT_VARIABLE rc)
set(registered TRUE)
if(NOT rc EQUAL 0)
    fail("regsvr32 of the unpacked ${ARCH} module failed (${rc})")
    set(registered FALSE)
endif()

# Each language's main source (which carries the build line) and the program its Makefile makes. The
# 32-bit module takes the plain make; the 64-bit one each make line the comment gives for it, a
# make clean before each but the first, as after a build for the other bitness.
set(main_c sample.c)
set(main_cpp sample.cpp)
set(main_pascal sample.pas)
set(main_csharp Sample.cs)
get_filename_component(clipDir ${CLIP} DIRECTORY)
get_filename_component(clipName ${CLIP} NAME)
foreach(language IN LISTS languages)
    set(folder ${package}/samples/${language})
    set(main ${language}/${main_${language}})
    set(program ${language}/sample_${language}.exe)
    if(NOT EXISTS ${folder}/Makefile)
        fail("samples/${language} has no Makefile")
        continue()
    endif()
    znt_sample_build_line(${package}/samples/${main} documented variants)
    if(documented STREQUAL "")
        fail("samples/${main} gives no build line after \"make, which runs\"")
        continue()
    endif()
    if(ARCH STREQUAL "x86")
        set(makeLines make)
    elseif(variants STREQUAL "")
        fail("samples/${main} gives no make line for the 64-bit module after its build line")
        continue()
    else()
        set(makeLines "${variants}")
    endif()
    set(first TRUE)
    foreach(makeLine IN LISTS makeLines)
        expected_line(${folder}/Makefile "${documented}" "${makeLine}" expected)
        if(expected STREQUAL "")
            fail("samples/${main}: [${makeLine}] sets what is not a variable of the Makefile, or one "
                 "whose default the build line [${documented}] does not hold exactly once")
            continue()
        endif()
        if(NOT first)
            execute_process(COMMAND make clean WORKING_DIRECTORY ${folder}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
            if(NOT rc EQUAL 0 OR EXISTS ${package}/samples/${program})
                fail("samples/${language}: make clean failed (${rc}):\n${out}")
                continue()
            endif()
        endif()
        set(first FALSE)
        # Through a shell, as the user types it (the quotes of TARGET="...").
        string(REGEX REPLACE "^make" "make -n" dryRun "${makeLine}")
        execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${path} sh -c "${dryRun}"
            WORKING_DIRECTORY ${folder} RESULT_VARIABLE rc OUTPUT_VARIABLE planned ERROR_VARIABLE err)
        string(REPLACE "\\\n" " " planned "${planned}")
        string(REGEX REPLACE "[ \t\n]+" " " planned "${planned}")
        string(STRIP "${planned}" planned)
        if(NOT rc EQUAL 0 OR NOT planned STREQUAL expected)
            fail("samples/${language}: ${dryRun} runs [${planned}]${err}, "
                 "the sample's comment says [${expected}]")
            continue()
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${path} sh -c "${makeLine}"
            WORKING_DIRECTORY ${folder} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT rc EQUAL 0 OR NOT EXISTS ${package}/samples/${program})
            fail("samples/${language}: ${makeLine} failed (${rc}):\n${out}")
            continue()
        endif()
        message(STATUS "samples/${language}: ${makeLine}: ${expected}")
        # No .NET runtime runs here: the C# sample is built only.
        if(language STREQUAL csharp OR NOT registered)
            continue()
        endif()
        program_machine(${package}/samples/${program} machine)
        if(NOT machine STREQUAL ARCH)
            fail("samples/${language}: ${makeLine} made a program for ${machine}, not for the ${ARCH} module")
            continue()
        endif()
        set(expected "${EXPECT}")
        if(language STREQUAL pascal)
            string(APPEND expected "|${EXPECT_PASCAL}")
        endif()
        string(REPLACE ";" "|" run "${wine};${package}/samples/${program};${clipName}")
        execute_process(COMMAND ${CMAKE_COMMAND} "-DRUN=${run}" "-DEXPECT=${expected}"
                                -P ${CMAKE_CURRENT_LIST_DIR}/../../samples/check/expect_output.cmake
            WORKING_DIRECTORY ${clipDir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT rc EQUAL 0)
            fail("samples/${program} (${makeLine}) from the package:\n${out}")
        else()
            message(STATUS "samples/${program} ran against the ${ARCH} module")
        endif()
    endforeach()
endforeach()
# The other tests use the build's module.
execute_process(COMMAND ${wine} regsvr32 /s ZNTCalBk2.dll WORKING_DIRECTORY ${MODULE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    fail("registering the build's module again failed (${rc})")
endif()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
