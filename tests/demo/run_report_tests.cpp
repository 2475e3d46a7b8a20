// The demo's own verdict on a run of the pattern: what reached its callback, against what was sent.
// A frame the filter dropped at its bound is reported, not failed; nothing, too much, or frames of
// another shape fail the run.
#include "demo/demo_callback.h"
#include "demo/run_report.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr LONG kWidth = 8, kHeight = 4, kBits = 32;

struct ArrivalCase
{
    const char *name;
    LONG calls;          // frames handed to the callback, of kFrames sent
    LONG wrongWidth;     // 0: every frame of the connection's shape; else the last has this width
    bool nullBuffer;     // the last frame comes without its buffer
    const char *failure; // part of the failure, or "" for a run that holds
    const char *missed;  // the summary's "not offered" note, or ""
};
constexpr LONG kFrames = 30;
const ArrivalCase kArrivals[] = {
    {"EveryFrame", kFrames, 0, false, "", ""},
    {"OneDroppedAtTheBound", kFrames - 1, 0, false, "",
     "1 of 30 (dropped by the filter while a call was late"},
    {"MostDroppedAtTheBound", 3, 0, false, "", "27 of 30 ("},
    {"Nothing", 0, 0, false, "before any frame reached the callback", ""},
    {"MoreCallsThanFrames", kFrames + 1, 0, false, "31 calls for the 30 frames sent", ""},
    {"OtherShape", kFrames, kWidth * 2, false, "1 of the frames reached the callback in a shape other", ""},
    {"NoBuffer", kFrames, 0, true, "1 of the frames reached the callback in a shape other", ""},
};

class DemoVerdict : public testing::TestWithParam<ArrivalCase>
{
};
TEST_P(DemoVerdict, SaysWhatArrived) {
    const ArrivalCase &c = GetParam();
    DemoOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.bits = kBits;
    options.frames = kFrames;
    CDemoCallback callback;
    callback.Expect(kWidth, kHeight, kBits);
    std::vector<BYTE> picture(kWidth * kHeight * 4 * 2);
    const auto data = reinterpret_cast<LONG_PTR>(picture.data());
    for (LONG i = 0; i < c.calls; ++i)
    {
        const bool last = i + 1 == c.calls;
        const LONG width = last && c.wrongWidth != 0 ? c.wrongWidth : kWidth;
        callback.ReceiveProc(last && c.nullBuffer ? 0 : data, width, kHeight, kBits,
                             static_cast<LONG>(picture.size()), FALSE);
    }

    const std::string failure =
        RunFailure(options, S_OK, RunEnd{RunEnd::Complete, S_OK}, callback, nullptr, true);
    if (*c.failure == '\0')
        EXPECT_EQ(failure, "");
    else
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    const std::string missed = MissedFramesNote(options, callback);
    if (*c.missed == '\0')
        EXPECT_EQ(missed, "");
    else
        EXPECT_EQ(missed.rfind(c.missed, 0), 0u) << missed;
}
INSTANTIATE_TEST_SUITE_P(All, DemoVerdict, testing::ValuesIn(kArrivals), CaseName<ArrivalCase>);

// A file's frames are not counted ahead: none is reported missing.
TEST(DemoVerdictOfAFile, CountsNoFrameMissing) {
    DemoOptions options;
    options.file = "clip.avi";
    CDemoCallback callback;
    std::vector<BYTE> picture(kWidth * kHeight * 4);
    callback.ReceiveProc(reinterpret_cast<LONG_PTR>(picture.data()), kWidth, kHeight, kBits,
                         static_cast<LONG>(picture.size()), FALSE);
    EXPECT_EQ(MissedFramesNote(options, callback), "");
    EXPECT_EQ(RunFailure(options, S_OK, RunEnd{RunEnd::Complete, S_OK}, callback, nullptr, true), "");
}
} // namespace
