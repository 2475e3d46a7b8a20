// Real video files, made by ffmpeg on the host before this program runs (clips\ in the working
// directory), streamed through the filter in Wine's graph by the demo's file source: every frame
// reaches the callback with the connection's size, bit count and row order; the pictures are the
// graph's own decoding without the filter, and ffmpeg's decoding of the clip within a tolerance
// (exactly for the uncompressed one).
#include "demo/file_source.h"
#include "demo/graph_run.h"
#include "filter/video_format.h"
#include "harness/callback_filter.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "tests/support/case_name.h"
#include "tests/support/test_callback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
constexpr LONG kWidth = 160;
constexpr LONG kHeight = 120;
constexpr DWORD kRunLimitMs = 30000;

struct ClipCase
{
    const char *name;
    const char *file;
    double meanTolerance;   // mean absolute difference per channel from ffmpeg's decoding
};
// Wine 8's MJPEG decoding differs from ffmpeg's in whole blocks (measured: a mean of 16 on this clip);
// that it is the platform's and not the filter's, the exact comparison with the graph's own decoding
// without the filter shows.
const ClipCase kClips[] = {
    {"UncompressedBgr24Avi", "raw.avi", 0.0},
    {"MjpegAvi", "mjpeg.avi", 20.0},
    {"H264Mp4", "h264.mp4", 4.0},
};

// The pictures of the clip as the graph decodes it to RGB with no callback filter in between.
std::vector<std::vector<BYTE>> PlatformDecoding(const std::string &clip)
{
    TestGraph graph;
    RecordingSinkOptions options;
    options.accept = [](const CMediaType &mt) {
        const bool rgb =
            IsEqualGUID(mt.subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(mt.subtype, MEDIASUBTYPE_RGB24);
        return rgb && VideoInfoOf(mt) != nullptr ? S_OK : S_FALSE;
    };
    ComPtr<CRecordingSink> sink = CreateRecordingSink(options);
    std::string why;
    std::vector<std::vector<BYTE>> pictures;
    if (!sink || FAILED(graph.Add(sink.Get(), L"Sink")) ||
        FAILED(ConnectFileSource(graph.Builder(), clip, sink->InputPin(), &why)) || FAILED(graph.Run()) ||
        !RunUntilComplete(graph.Events(), kRunLimitMs))
        return pictures;
    graph.Stop();
    for (const ReceivedSample &sample : sink->Samples())
        pictures.push_back(sample.bytes);
    return pictures;
}

std::vector<BYTE> ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Mean absolute difference between a delivered picture and a top-down BGR24 reference frame.
double MeanDifference(const CallbackCall &call, const BYTE *pReference)
{
    const DWORD stride = static_cast<DWORD>(((kWidth * call.lBitCount + 31) / 32) * 4);
    const LONG bytesPerPixel = call.lBitCount / 8;
    double sum = 0;
    for (LONG y = 0; y < kHeight; ++y)
    {
        const BYTE *row = call.picture.data() + stride * (call.bTopDown ? y : kHeight - 1 - y);
        for (LONG x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(row[x * bytesPerPixel + c]) - int(pReference[(y * kWidth + x) * 3 + c]));
    }
    return sum / (double(kWidth) * kHeight * 3);
}

class FileStreaming : public testing::TestWithParam<ClipCase>
{
protected:
    void TearDown() override
    {
        graph.Release();
        EXPECT_EQ(CTestCallback::Live(), 0);
    }
    TestGraph graph;
};

TEST_P(FileStreaming, EveryFrameReachesTheCallbackAsFfmpegDecodesIt) {
    const std::string clip = std::string("clips\\") + GetParam().file;
    const std::vector<BYTE> reference = ReadAll(clip + ".bgr");
    const size_t frameBytes = size_t(kWidth) * kHeight * 3;
    ASSERT_FALSE(reference.empty()) << "no reference decoding of " << clip;
    const size_t frames = reference.size() / frameBytes;

    ComPtr<IBaseFilter> filter = CreateCallbackFilter();
    ASSERT_TRUE(filter);
    ASSERT_EQ(graph.Add(filter.Get(), L"Callback filter"), S_OK);
    std::string why;
    const HRESULT hr =
        ConnectFileSource(graph.Builder(), clip, FindPinOf(filter.Get(), PINDIR_INPUT).Get(), &why);
    ASSERT_EQ(hr, S_OK) << clip << ": " << why;
    ComPtr<CRecordingSink> sink = CreateRecordingSink();
    ASSERT_EQ(graph.Add(sink.Get(), L"Sink"), S_OK);
    ASSERT_EQ(graph.Connect(filter.Get(), sink.Get()), S_OK);

    CMediaType mt;
    ASSERT_EQ(FindPinOf(filter.Get(), PINDIR_INPUT, false)->ConnectionMediaType(&mt), S_OK);
    const VIDEOINFOHEADER *pvih = VideoInfoOf(mt);
    ASSERT_NE(pvih, nullptr);
    const BITMAPINFOHEADER &bmi = pvih->bmiHeader;

    ComPtr<IZNTCallback> control;
    ASSERT_EQ(filter->QueryInterface(IID_IZNTCallback, control.PutVoid()), S_OK);
    ComPtr<CTestCallback> callback = CTestCallback::Create();
    ASSERT_EQ(control->put_ReceiveProcObj(callback.Get()), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_TRUE(RunUntilComplete(graph.Events(), kRunLimitMs));
    graph.Stop();
    control->put_ReceiveProcObj(nullptr);

    const std::vector<CallbackCall> calls = callback->Calls();
    ASSERT_EQ(calls.size(), frames);
    const std::vector<std::vector<BYTE>> platform = PlatformDecoding(clip);
    ASSERT_EQ(platform.size(), frames);
    EXPECT_EQ(sink->SampleCount(), frames);
    for (size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i));
        const CallbackCall &call = calls[i];
        EXPECT_EQ(call.dwThreadId, GetCurrentThreadId());
        EXPECT_EQ(call.lWidth, kWidth);
        EXPECT_EQ(call.lHeight, kHeight);
        EXPECT_EQ(call.lBitCount, bmi.biBitCount);
        EXPECT_TRUE(call.lBitCount == 24 || call.lBitCount == 32) << call.lBitCount;
        EXPECT_EQ(call.lSize, LONG(RowStride(bmi) * kHeight));
        EXPECT_EQ(call.bTopDown != 0, bmi.biHeight < 0);
        ASSERT_EQ(call.picture.size(), size_t(call.lSize));
        EXPECT_TRUE(call.picture == platform[i]) << "not the platform's own decoding";
        const double difference = MeanDifference(call, reference.data() + i * frameBytes);
        EXPECT_LE(difference, GetParam().meanTolerance);
        RecordProperty("mean_difference_" + std::to_string(i), std::to_string(difference));
    }
}
INSTANTIATE_TEST_SUITE_P(All, FileStreaming, testing::ValuesIn(kClips), CaseName<ClipCase>);
}   // namespace
