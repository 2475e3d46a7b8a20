# Script mode: the release package ZNTCalBk2-<VERSION>.zip in OUT_DIR, staged in OUT_DIR/ZNTCalBk2-<VERSION>.
#   cmake -DOUT_DIR=... -DVERSION=... -DARCH=<x86|x64> -DDLL=... -DDEMO=<zntdemo.exe> -DTLB=...
#         -DHEADER=... -DIID=... -DSOURCE_DIR=<the source tree> -DNOTE=<install note template>
#         [-DHELP_PAGE=<page beside the module>] [-DSTRIP=<strip tool>]
#         [-DOTHER_ARCH=<x64|x86> -DOTHER_DLL=... -DOTHER_DEMO=... -DOTHER_TLB=... [-DOTHER_HELP_PAGE=...]
#          [-DOTHER_STRIP=...]] -P package.cmake
# The module, its demo, its type library and its help page go into a folder named after the bitness
# (x86/, x64/), the other bitness's beside them when given; the headers, which serve both, at the top.
# From the source tree it takes the headers of include/ a client needs, the package's guide (made from
# docs/guide.md.in and the README's shared sections) with its picture, and the sample clients' sources
# and Makefiles under samples/ (when there are any).
# Only CMake itself is needed (no zip, no sha256sum), so it runs on Windows as it does here.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/guide.cmake)

foreach(input OUT_DIR VERSION ARCH DLL DEMO TLB HEADER IID SOURCE_DIR NOTE)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "package: ${input} is not set")
    endif()
endforeach()

set(ZNT_PACKAGE_NAME ZNTCalBk2-${VERSION})
set(ZNT_PACKAGE_ZIP ${OUT_DIR}/${ZNT_PACKAGE_NAME}.zip)
set(stage ${OUT_DIR}/${ZNT_PACKAGE_NAME})
file(REMOVE_RECURSE ${stage})
file(REMOVE ${ZNT_PACKAGE_ZIP})
file(MAKE_DIRECTORY ${stage})
set(guide ${OUT_DIR}/guide/README.md)
znt_make_guide("${SOURCE_DIR}" "${VERSION}" "${guide}")

# Source file, then its name in the package.
set(contents
    "${DLL}" ${ARCH}/ZNTCalBk2.dll
    "${TLB}" ${ARCH}/ZNTCallbackLib.tlb
    "${DEMO}" ${ARCH}/zntdemo.exe
    "${HEADER}" zntcallback.h
    "${IID}" zntcallback_i.c
    "${SOURCE_DIR}/include/zntguids.h" zntguids.h
    "${SOURCE_DIR}/include/znt_function_callback.h" znt_function_callback.h
    "${guide}" README.md
    "${SOURCE_DIR}/docs/about-page.png" docs/about-page.png)
if(OTHER_ARCH)
    list(APPEND contents "${OTHER_DLL}" ${OTHER_ARCH}/ZNTCalBk2.dll "${OTHER_TLB}" ${OTHER_ARCH}/ZNTCallbackLib.tlb
         "${OTHER_DEMO}" ${OTHER_ARCH}/zntdemo.exe)
endif()
# Each beside its module, where the help lookup finds it.
foreach(prefix "" OTHER_)
    if(${prefix}HELP_PAGE)
        if(NOT EXISTS "${${prefix}HELP_PAGE}")
            message(FATAL_ERROR "package: the help page ${${prefix}HELP_PAGE} was not built")
        endif()
        get_filename_component(page "${${prefix}HELP_PAGE}" NAME)
        list(APPEND contents "${${prefix}HELP_PAGE}" "${${prefix}ARCH}/Filters/${page}")
    endif()
endforeach()

# The samples as a user copies them: their sources and notes, nothing a build of them left behind.
set(ZNT_PACKAGE_SAMPLES)
if(IS_DIRECTORY "${SOURCE_DIR}/samples")
    set(patterns)
    foreach(extension c cpp h pas dpr lpr cs txt)
        list(APPEND patterns "${SOURCE_DIR}/samples/*.${extension}")
    endforeach()
    # Each sample's Makefile holds its build line.
    file(GLOB_RECURSE samples LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" ${patterns}
         "${SOURCE_DIR}/samples/README*" "${SOURCE_DIR}/samples/Makefile")
    list(SORT samples)
    foreach(sample IN LISTS samples)
        # samples/check and samples/CMakeLists.txt are the project's own test wiring, not samples.
        if(NOT sample MATCHES "/(build[^/]*|out|bin|obj|lib|backup|__history|\\.[^/]*)/"
           AND NOT sample MATCHES "^samples/(check/|CMakeLists\\.txt$)")
            list(APPEND ZNT_PACKAGE_SAMPLES "${sample}")
            list(APPEND contents "${SOURCE_DIR}/${sample}" "${sample}")
        endif()
    endforeach()
endif()

set(ZNT_PACKAGE_FILES)
list(LENGTH contents count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET contents ${i} from)
    list(GET contents ${j} name)
    if(NOT EXISTS "${from}")
        message(FATAL_ERROR "package: ${from} is missing")
    endif()
    configure_file("${from}" "${stage}/${name}" COPYONLY)
    list(APPEND ZNT_PACKAGE_FILES "${name}")
endforeach()

# The build keeps debug information in the module and the demo (RelWithDebInfo); users get them
# without.
set(binaries)
if(STRIP)
    list(APPEND binaries "${DLL}|${ARCH}/ZNTCalBk2.dll|${STRIP}" "${DEMO}|${ARCH}/zntdemo.exe|${STRIP}")
endif()
if(OTHER_ARCH AND OTHER_STRIP)
    list(APPEND binaries "${OTHER_DLL}|${OTHER_ARCH}/ZNTCalBk2.dll|${OTHER_STRIP}"
         "${OTHER_DEMO}|${OTHER_ARCH}/zntdemo.exe|${OTHER_STRIP}")
endif()
if(binaries)
    foreach(binary IN LISTS binaries)
        string(REPLACE "|" ";" binary "${binary}")
        list(GET binary 0 from)
        list(GET binary 1 name)
        list(GET binary 2 strip)
        # strip stamps the file with the time it runs unless SOURCE_DATE_EPOCH says otherwise: the
        # build's own time keeps the package the same however often it is made.
        file(TIMESTAMP "${from}" epoch "%s" UTC)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                                "${strip}" --strip-debug "${stage}/${name}" RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "package: ${strip} failed on ${name} (${rc})")
        endif()
    endforeach()
endif()

# The note is read on Windows, in Notepad as often as not: CRLF.
configure_file("${NOTE}" "${stage}/INSTALL.txt" @ONLY NEWLINE_STYLE CRLF)
list(APPEND ZNT_PACKAGE_FILES INSTALL.txt)

# In the form "sha256sum -c" reads: the hash, two blanks, the name.
set(sums "")
foreach(name IN LISTS ZNT_PACKAGE_FILES)
    file(SHA256 "${stage}/${name}" hash)
    string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${stage}/SHA256SUMS" "${sums}")
list(APPEND ZNT_PACKAGE_FILES SHA256SUMS)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZNT_PACKAGE_ZIP}" --format=zip -- ${ZNT_PACKAGE_FILES}
    WORKING_DIRECTORY "${stage}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "package: writing ${ZNT_PACKAGE_ZIP} failed (${rc})")
endif()
message(STATUS "package: ${ZNT_PACKAGE_ZIP}")
