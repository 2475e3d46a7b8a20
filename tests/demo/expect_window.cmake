# Runs the demo with --window on the pattern and checks that every frame reached the callback, on the
# main thread, on the way to the platform's renderer: exit code 0 and the summary's counts.
#   cmake -DRUN=<emulator|program> -DFRAMES=<count> -P expect_window.cmake
string(REPLACE "|" ";" run "${RUN}")
execute_process(COMMAND ${run} --window --frames ${FRAMES} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit code ${rc}, not 0\n${out}${err}")
endif()
foreach(line "callback thread:  main thread" "frames offered:   ${FRAMES}\n"
             "pictures:         shown in the video renderer's window")
    string(FIND "${out}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "no '${line}' in the summary:\n${out}")
    endif()
endforeach()
