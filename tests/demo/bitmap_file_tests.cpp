/*
 * Checks that frames written as .bmp files keep their bytes, except that an unused fourth byte of
 * a 32-bit pixel comes out as 0xFF. MixedPixels builds a frame, ReadAll and PixelsOf take the
 * written file apart, and Expected works out what its pixels must be. The first suite calls
 * WriteBitmapFile directly, once per pixel layout; the second pushes one frame through a source
 * and CBitmapSink in a running graph, then reads the file found under m_root.
 */
#include "demo/bitmap_file.h"
#include "demo/bitmap_sink.h"
#include "demo/graph_run.h"
#include "harness/push_source.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"
#include "tests/demo/temp_folder.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr LONG kWidth = 48;   // 32-bit frames of 48x24 pass the writer's 4096-byte pieces
constexpr LONG kHeight = 24;

// Colours that differ from pixel to pixel, and a fourth byte of 0x00, 0xFF or anything between.
std::vector<BYTE> MixedPixels(DWORD cb)
{
    // The values take turns pixel by pixel, so the frame holds both fourth bytes that must change
    // and some already at 0xFF: pixel 0 gets 0x00, pixel 1 gets 0xFF, and pixel 4 starts again at
    // 0x00.
    static const BYTE kFourth[] = {0x00, 0xFF, 0x7F, 0x01};
    std::vector<BYTE> bytes(cb);
    for (DWORD i = 0; i < cb; ++i)
        bytes[i] = i % 4 == 3 ? kFourth[(i / 4) % 4] : static_cast<BYTE>(i * 7 + i / 4);
    return bytes;
}

std::vector<BYTE> ReadAll(const std::string &path)
{
    // A file that cannot be opened reads as empty; PixelsOf then returns nothing and the caller's
    // comparison fails.
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// What a written .bmp holds after its headers, checked against the headers.
std::vector<BYTE> PixelsOf(const std::vector<BYTE> &file, WORD bitCount)
{
    BITMAPFILEHEADER fileHeader{};
    BITMAPINFOHEADER info{};
    if (file.size() < sizeof(fileHeader) + sizeof(info))
        return {};
    std::memcpy(&fileHeader, file.data(), sizeof(fileHeader));
    std::memcpy(&info, file.data() + sizeof(fileHeader), sizeof(info));
    EXPECT_EQ(fileHeader.bfType, 0x4D42);
    EXPECT_EQ(fileHeader.bfSize, file.size());
    EXPECT_EQ(info.biBitCount, bitCount);
    // An offset past the end would make the iterator range below invalid, so the result is empty
    // instead.
    if (fileHeader.bfOffBits > file.size())
        return {};
    return std::vector<BYTE>(file.begin() + fileHeader.bfOffBits, file.end());
}

// The bytes a file must hold for the frame: the same, or each fourth byte 0xFF.
std::vector<BYTE> Expected(std::vector<BYTE> frame, bool opaque)
{
    // Works on the function's own copy of the frame, from byte 3 in steps of 4; with opaque false
    // the loop does not run at all.
    for (size_t i = 3; opaque && i < frame.size(); i += 4)
        frame[i] = 0xFF;
    return frame;
}

struct FileCase
{
    const char *name;
    WORD bitCount;
    DWORD compression;
    DWORD masks[3];
    bool opaque;   // the file holds 0xFF in every fourth byte
};
// The fourth byte is spare only in the first two layouts. In the third the red mask covers bits 22
// to 31, so that byte carries colour, and in 24-bit data every fourth byte is part of some pixel's
// colour.
const FileCase kFiles[] = {
    {"Rgb32", 32, BI_RGB, {}, true},
    {"Rgb32BitFields", 32, BI_BITFIELDS, {0xFF0000, 0x00FF00, 0x0000FF}, true},
    {"BitFieldsUsingTheTopByte", 32, BI_BITFIELDS, {0xFFC00000, 0x003FF800, 0x000007FF}, false},
    {"Rgb24AsDelivered", 24, BI_RGB, {}, false},
};

class BitmapFile : public TempFolderTest, public testing::WithParamInterface<FileCase>
{
};
TEST_P(BitmapFile, HoldsTheFramesBytesWithAnySpareByteOpaque) {
    const FileCase &row = GetParam();
    BITMAPINFOHEADER bmi{};
    bmi.biSize = sizeof(bmi);
    bmi.biWidth = kWidth;
    bmi.biHeight = kHeight;
    bmi.biPlanes = 1;
    bmi.biBitCount = row.bitCount;
    bmi.biCompression = row.compression;
    const std::vector<BYTE> frame = MixedPixels(VideoRowBytes(kWidth, row.bitCount) * kHeight);
    const std::vector<BYTE> delivered = frame;
    const std::string path = m_root + "\\frame.bmp";
    // The three masks take 12 bytes and sit between header and pixels, so a bit-field file is 14 +
    // 40 + 12 + 4608 = 4674 bytes and a plain 32-bit one 4662.
    const DWORD cbMasks = row.compression == BI_BITFIELDS ? sizeof(row.masks) : 0;
    ASSERT_TRUE(WriteBitmapFile(path.c_str(), bmi, reinterpret_cast<const BYTE *>(row.masks), cbMasks,
                                frame.data(), static_cast<DWORD>(frame.size())));

    const std::vector<BYTE> file = ReadAll(path);
    ASSERT_EQ(file.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + cbMasks + frame.size());
    EXPECT_TRUE(PixelsOf(file, row.bitCount) == Expected(frame, row.opaque));
    EXPECT_TRUE(frame == delivered) << "the frame itself was changed";
}
INSTANTIATE_TEST_SUITE_P(All, BitmapFile, testing::ValuesIn(kFiles), CaseName<FileCase>);

// The sink in a real graph, ARGB32 included: the platform's decoders deliver opaque video so.
struct SinkCase
{
    const char *name;
    GUID subtype;
    LONG height;   // negative: top-down
};
const SinkCase kSinks[] = {
    {"Rgb32BottomUp", MEDIASUBTYPE_RGB32, kHeight},
    {"Rgb32TopDown", MEDIASUBTYPE_RGB32, -kHeight},
    {"Argb32", MEDIASUBTYPE_ARGB32, kHeight},
};

class BitmapSinkFiles : public TempFolderTest, public testing::WithParamInterface<SinkCase>
{
};
TEST_P(BitmapSinkFiles, WritesEachFrameWithItsSpareByteOpaque) {
    VideoShape shape;
    shape.width = kWidth;
    shape.height = GetParam().height;
    shape.bitCount = 32;
    shape.subtype = GetParam().subtype;
    const CMediaType mt = MakeVideoType(shape);
    ComPtr<CPushSource> source = CreatePushSource(mt);
    HRESULT hr = S_OK;
    ComPtr<CBitmapSink> sink = new (std::nothrow) CBitmapSink(m_root, &hr);   // takes the first reference
    ASSERT_TRUE(source && sink);
    ASSERT_EQ(hr, S_OK);
    TestGraph graph;
    ASSERT_EQ(graph.Chain({source.Get(), sink.Get()}), S_OK);

    const std::vector<BYTE> frame = MixedPixels(VideoImageBytes(shape));
    PushFrame push;
    push.bytes = frame;
    source->Push(std::move(push));
    // The graph completes on the end of the stream; without it the wait below would run to its
    // limit.
    source->PushEndOfStream();
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_TRUE(RunUntilComplete(graph.Events(), 10000));
    graph.Stop();

    EXPECT_EQ(sink->FramesWritten(), 1);
    // The bytes are compared in the order they were pushed, so a top-down frame must reach the
    // file without its rows being reversed.
    EXPECT_TRUE(PixelsOf(ReadAll(m_root + "\\frame_0000.bmp"), 32) == Expected(frame, true));
}
INSTANTIATE_TEST_SUITE_P(All, BitmapSinkFiles, testing::ValuesIn(kSinks), CaseName<SinkCase>);
}   // namespace
