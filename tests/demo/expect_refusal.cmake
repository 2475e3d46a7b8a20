# Runs the demo on a file it must refuse and checks how: exit code 1, a message that names the file
# and the reason, lines ending in LF alone, and nothing written (the output folder is not even made).
#   cmake -DRUN=<emulator|program> -DFILE=<file> -DREASON=<regex> -DOUT=<folder> -P expect_refusal.cmake
include(${CMAKE_CURRENT_LIST_DIR}/run_demo.cmake)
string(REPLACE "|" ";" run "${RUN}")
file(REMOVE_RECURSE ${OUT})
run_demo(${OUT} --file ${FILE} --out ${OUT})
if(NOT rc EQUAL 1)
    message(FATAL_ERROR "exit code ${rc}, not 1\n${out}${err}")
endif()
string(REGEX REPLACE "[^\n]*GStreamer-CRITICAL[^\n]*\n" "" err "${err}")
string(REGEX MATCH "zntdemo: [^\n]*" message "${err}")
if(NOT message MATCHES "zntdemo: [^\n]*${FILE}: ${REASON}")
    message(FATAL_ERROR "the message does not name ${FILE} and '${REASON}':\n${err}")
endif()
if(EXISTS ${OUT})
    message(FATAL_ERROR "${OUT} was made")
endif()
message(STATUS "${message}")
