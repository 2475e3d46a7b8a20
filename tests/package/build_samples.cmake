# Script mode: the samples as a user builds them from the package. Unpacks the package into WORK_DIR (a
# folder outside the source tree), and in each sample's folder runs make, after checking that the line
# the sample's own comment gives is the line its Makefile runs. Then registers the unpacked module, runs
# each sample that can run here on the clip and checks its lines, and registers the build's module
# again, whatever happened.
#   cmake -DZIP=<package> -DWORK_DIR=<folder> -DWINE=<tools/wine|--prefix|prefix> -DCLIP=<clip>
#         -DEXPECT=<patterns> -DEXPECT_PASCAL=<patterns> -DMODULE_DIR=<the build's module folder>
#         -DLANGUAGES=<c|cpp|...> [-DFPC=<compiler|arguments>] [-DCSC=<compiler>] -P build_samples.cmake
# FPC and CSC stand in for the fpc and csc a Windows user has on the PATH: they become scripts of
# those names in WORK_DIR/bin, first on the PATH make sees.
cmake_minimum_required(VERSION 3.20)

set(failures "")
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

# Each language's main source (which carries the build line) and the program its Makefile makes.
set(main_c sample.c)
set(main_cpp sample.cpp)
set(main_pascal sample.pas)
set(main_csharp Sample.cs)
set(built)
foreach(language IN LISTS languages)
    set(folder ${package}/samples/${language})
    set(main ${language}/${main_${language}})
    set(program ${language}/sample_${language}.exe)
    if(NOT EXISTS ${folder}/Makefile)
        fail("samples/${language} has no Makefile")
        continue()
    endif()
    znt_sample_build_line(${package}/samples/${main} documented)
    if(documented STREQUAL "")
        fail("samples/${main} gives no build line after \"make, which runs\"")
        continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${path} make -n WORKING_DIRECTORY ${folder}
        RESULT_VARIABLE rc OUTPUT_VARIABLE planned ERROR_VARIABLE err)
    string(REPLACE "\\\n" " " planned "${planned}")
    string(REGEX REPLACE "[ \t\n]+" " " planned "${planned}")
    string(STRIP "${planned}" planned)
    if(NOT rc EQUAL 0 OR NOT planned STREQUAL documented)
        fail("samples/${language}: make runs [${planned}]${err}, the sample's comment says [${documented}]")
        continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${path} make WORKING_DIRECTORY ${folder}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT EXISTS ${package}/samples/${program})
        fail("samples/${language}: make failed (${rc}):\n${out}")
        continue()
    endif()
    message(STATUS "samples/${language}: ${documented}")
    list(APPEND built ${language})
endforeach()

# Run against the unpacked module, registered as a user registers it. No .NET runtime runs here: the
# C# sample is built only.
execute_process(COMMAND ${wine} regsvr32 /s ZNTCalBk2.dll WORKING_DIRECTORY ${package}/x86 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    fail("regsvr32 of the unpacked module failed (${rc})")
else()
    get_filename_component(clipDir ${CLIP} DIRECTORY)
    get_filename_component(clipName ${CLIP} NAME)
    foreach(language IN LISTS built)
        if(language STREQUAL csharp)
            continue()
        endif()
        set(expected "${EXPECT}")
        if(language STREQUAL pascal)
            string(APPEND expected "|${EXPECT_PASCAL}")
        endif()
        set(program ${language}/sample_${language}.exe)
        string(REPLACE ";" "|" run "${wine};${package}/samples/${program};${clipName}")
        execute_process(COMMAND ${CMAKE_COMMAND} "-DRUN=${run}" "-DEXPECT=${expected}"
                                -P ${CMAKE_CURRENT_LIST_DIR}/../../samples/check/expect_output.cmake
            WORKING_DIRECTORY ${clipDir} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT rc EQUAL 0)
            fail("samples/${program} from the package:\n${out}")
        else()
            message(STATUS "samples/${program} ran")
        endif()
    endforeach()
endif()
# The other tests use the build's module.
execute_process(COMMAND ${wine} regsvr32 /s ZNTCalBk2.dll WORKING_DIRECTORY ${MODULE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    fail("registering the build's module again failed (${rc})")
endif()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
