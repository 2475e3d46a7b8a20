# Runs the demo on the pattern, or on a copy of a clip under another name, and checks a good run:
# exit code 0, lines ending in LF alone, the file's name in the summary as given, the filter made
# from the module (its code in ZNTCalBk2.dll, not in the program), and the frames and the contact
# sheet in the folder that the summary names.
#   cmake -DRUN=<emulator|program> -DOUT=<folder> [-DCLIP=<clip> -DFILE=<name of its copy>]
#         [-DARGS=<more arguments, |-separated>] -P expect_pictures.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_demo.cmake)
string(REPLACE "|" ";" run "${RUN}")
string(REPLACE "|" ";" args "${ARGS}")
file(REMOVE_RECURSE ${OUT})
if(DEFINED FILE)
    configure_file(${CLIP} ${FILE} COPYONLY)
    list(APPEND args --file ${FILE})
endif()
run_demo(${OUT} ${args} --out ${OUT})
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit code ${rc}, not 0\n${out}${err}")
endif()
if(DEFINED FILE)
    string(FIND "${out}" "ZANT Video Callback Filter demo: ${FILE}, " at)
    if(NOT at EQUAL 0)
        message(FATAL_ERROR "the summary does not begin with the name ${FILE}:\n${out}")
    endif()
endif()
# A copy of the module that the registration tests register may be the one registered meanwhile.
if(NOT out MATCHES "\n  filter module: +[^\n]*/ZNTCalBk2[A-Za-z]*\\.dll \\((registered|beside the demo, not registered)\\)\n")
    message(FATAL_ERROR "the summary does not name the module the filter came from:\n${out}")
endif()
# The summary's paths are the host's: they must name the folder given, and what is there.
string(REGEX MATCH "\n  pictures: +([^\n]*)/frame_\\*\\.bmp\n" found "${out}")
set(folder ${CMAKE_MATCH_1})
string(REGEX MATCH "\n  contact sheet: +([^\n]*)\n" found "${out}")
set(sheet ${CMAKE_MATCH_1})
get_filename_component(given ${OUT} NAME)
get_filename_component(named ${folder} NAME)
if(NOT named STREQUAL given OR NOT sheet STREQUAL "${folder}/contact-sheet.bmp")
    message(FATAL_ERROR "the summary does not name the folder ${OUT}:\n${out}")
endif()
if(NOT EXISTS ${folder}/frame_0000.bmp OR NOT EXISTS ${sheet})
    message(FATAL_ERROR "no frame_0000.bmp or contact sheet in ${folder}")
endif()
message(STATUS "${folder}")
