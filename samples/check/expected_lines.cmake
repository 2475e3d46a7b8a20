# What every sample prints for the tests' clip, 10 frames of 160x120 at 25 frames/s: frames 2 and 7
# dropped, 4 and 9 repeated. Patterns of whole lines, |-separated, for expect_output.cmake; the
# samples' tests in the tree and those of the package's samples read them from here.
set(ZNT_SAMPLE_EXPECTED
    "frames 10: 6 passed, 2 dropped, 2 repeated"
    "position 0\\.360 s, frame 9"
    "filter ZANT Video Callback Filter \\(2\\.0\\), input width 160")
string(REPLACE ";" "|" ZNT_SAMPLE_EXPECTED "${ZNT_SAMPLE_EXPECTED}")
# The Free Pascal sample's late-bound read of a pin name, in the expression form the README gives.
set(ZNT_SAMPLE_EXPECTED_PASCAL "input pin Input \\(late-bound\\)")
