# Script mode: the release package ZNTCalBk2-<VERSION>.zip in OUT_DIR, staged in OUT_DIR/ZNTCalBk2-<VERSION>.
#   cmake -DOUT_DIR=... -DVERSION=... -DDLL=... -DTLB=... -DHEADER=... -DIID=... -DFUNCTION_HEADER=...
#         -DNOTE=<install note template> [-DHELP_PAGE=<page beside the module>] [-DSTRIP=<strip tool>]
#         -P package.cmake
# Only CMake itself is needed (no zip, no sha256sum), so it runs on Windows as it does here.
cmake_minimum_required(VERSION 3.20)

foreach(input OUT_DIR VERSION DLL TLB HEADER IID FUNCTION_HEADER NOTE)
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

# Source file, then its name in the package.
set(contents
    "${DLL}" ZNTCalBk2.dll
    "${TLB}" ZNTCallbackLib.tlb
    "${HEADER}" zntcallback.h
    "${IID}" zntcallback_i.c
    "${FUNCTION_HEADER}" znt_function_callback.h)
if(HELP_PAGE)
    if(NOT EXISTS "${HELP_PAGE}")
        message(FATAL_ERROR "package: the help page ${HELP_PAGE} was not built")
    endif()
    get_filename_component(page "${HELP_PAGE}" NAME)
    list(APPEND contents "${HELP_PAGE}" "Filters/${page}")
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
    if(name STREQUAL "ZNTCalBk2.dll")
        set(module_source "${from}")
    endif()
endforeach()

# The build keeps debug information in the module (RelWithDebInfo); users get it without.
if(STRIP)
    # strip stamps the module with the time it runs unless SOURCE_DATE_EPOCH says otherwise: the
    # build's own time keeps the package the same however often it is made.
    file(TIMESTAMP "${module_source}" epoch "%s" UTC)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                            "${STRIP}" --strip-debug "${stage}/ZNTCalBk2.dll" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "package: ${STRIP} failed on the module (${rc})")
    endif()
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
