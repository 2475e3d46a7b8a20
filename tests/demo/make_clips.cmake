# Makes the real video files of the file tests with ffmpeg, on the host, before the Wine programs run:
# a test pattern as uncompressed BGR24 AVI, MJPEG AVI and H.264 MP4, each with ffmpeg's own decoding
# to top-down BGR24 beside it (<clip>.bgr), and a file that is no video at all.
#   cmake -DFFMPEG=<ffmpeg> -DOUT=<folder> -P make_clips.cmake
set(pattern -f lavfi -i testsrc=size=160x120:rate=25 -frames:v 10)
set(raw.avi -c:v rawvideo -pix_fmt bgr24)
set(mjpeg.avi -c:v mjpeg -q:v 3)
set(h264.mp4 -c:v libx264 -pix_fmt yuv420p)
file(MAKE_DIRECTORY ${OUT})
foreach(name raw.avi mjpeg.avi h264.mp4)
    set(codec ${${name}})
    execute_process(COMMAND ${FFMPEG} -loglevel error -y ${pattern} ${codec} ${OUT}/${name}
                    RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
        message(FATAL_ERROR "ffmpeg could not make ${name}")
    endif()
    execute_process(COMMAND ${FFMPEG} -loglevel error -y -i ${OUT}/${name} -f rawvideo -pix_fmt bgr24 ${OUT}/${name}.bgr
                    RESULT_VARIABLE decoded)
    if(NOT decoded EQUAL 0)
        message(FATAL_ERROR "ffmpeg could not decode ${name}")
    endif()
endforeach()
file(WRITE ${OUT}/not-a-video.avi "This is text, not a video.\n")
