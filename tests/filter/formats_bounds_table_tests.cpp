// Short and hostile format blocks: every reader stays inside cbFormat. Each block ends at a
// no-access page, so a read one byte too far faults instead of passing.
#include "filter/format_classes.h"
#include "filter/media_type_compare.h"
#include "filter/position_math.h"
#include "filter/video_format.h"
#include "tests/filter/formats_video_block.h"
#include "tests/support/case_name.h"
#include "harness/guarded_format.h"

#include <dvdmedia.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>

namespace
{

// Checks five readers of a format block against blocks that are cut short or declare impossible
// sizes. Each table row describes a VideoBlock, the damage to do to it and what the readers should
// then answer. The test builds the bytes, patches biSize, cuts the tail and only then hands the
// rest to a GuardedFormat, so the no-access page follows the last byte that is left. All five
// readers then work from that one block. A separate test covers a type whose length is set but
// whose pointer is null.
constexpr DWORD kWhole = MAXDWORD;
// Forty milliseconds in 100 ns units, written into the block of every table row; a block too short
// to hold it has to yield DEFAULT_FRAME_DURATION instead.
constexpr REFERENCE_TIME kBlockFrameTime = 400000;

struct BoundsCase
{
    const char *name;
    VideoBlock block;
    GUID subtype = MEDIASUBTYPE_RGB24;
    DWORD formats = VIDFMT_INPUT;
    DWORD cutTo = kWhole;        // block length after cutting the built block short
    // Optional because zero is itself a size to try: BiSizeZero writes 0, while an empty value
    // leaves the built header alone.
    std::optional<DWORD> patchBiSize{};  // a biSize written into the built block
    bool accepted = false;       // CheckVideoFormat
    DWORD significant = 0;       // SignificantFormatLength
    // Stays true when only masks or palette are cut, as with 99 of 100 bytes in
    // BitFieldsLastMaskShort, and is false for the VideoInfo2 rows even when the block is whole.
    bool videoInfoReadable = false;
    bool frameTimeReadable = true;  // GetAvgTimePerFrame finds kBlockFrameTime
};

void PrintTo(const BoundsCase &row, std::ostream *os)
{
    *os << row.name;
}

// A VIDEOINFOHEADER has 48 bytes before its 40-byte bitmap header, so a plain block is 88 bytes
// long; three masks make it 100 and 256 palette entries 1112. VIDEOINFOHEADER2 has 72 bytes in
// front, which gives 112, or 124 with masks. Several cuts fall one byte below such a limit: 47,
// 87, 99, 111, 123 and 1111.
const BoundsCase kBounds[] = {
    {.name = "EmptyBlock", .block = Bitmap(24), .cutTo = 0, .frameTimeReadable = false},
    {.name = "ShorterThanRectangles",
     .block = Bitmap(24),
     .cutTo = 47,
     .significant = 47,
     .frameTimeReadable = false},
    {.name = "RectanglesOnly", .block = Bitmap(24), .cutTo = 48, .significant = 48},
    {.name = "HeaderOneByteShort", .block = Bitmap(24), .cutTo = 87, .significant = 87},
    {.name = "HeaderExact",
     .block = Bitmap(24),
     .accepted = true,
     .significant = 88,
     .videoInfoReadable = true},
    {.name = "BiSizeZero", .block = Bitmap(24), .patchBiSize = 0, .significant = 88},
    {.name = "BiSizeBelowHeader", .block = Bitmap(24), .patchBiSize = 39, .significant = 88},
    {.name = "BiSizeOnePastBlock", .block = Bitmap(24), .patchBiSize = 41, .significant = 88},
    {.name = "BiSizePageLong", .block = Bitmap(24), .patchBiSize = 4096, .significant = 88},
    // 48 + biSize wraps to 47 in 32 bits.
    {.name = "BiSizeMaximal", .block = Bitmap(24), .patchBiSize = 0xFFFFFFFF, .significant = 88},
    // 48 + biSize + 12 wraps to 44 in 32 bits.
    {.name = "BitFieldsBiSizeWraps",
     .block = Bitmap(32, BI_BITFIELDS, Masks::Rgb888),
     .subtype = MEDIASUBTYPE_RGB32,
     .patchBiSize = 0xFFFFFFF0,
     .significant = 100},
    {.name = "BitFieldsWhole",
     .block = Bitmap(32, BI_BITFIELDS, Masks::Rgb888),
     .subtype = MEDIASUBTYPE_RGB32,
     .accepted = true,
     .significant = 100,
     .videoInfoReadable = true},
    {.name = "BitFieldsLastMaskShort",
     .block = Bitmap(32, BI_BITFIELDS, Masks::Rgb888),
     .subtype = MEDIASUBTYPE_RGB32,
     .cutTo = 99,
     .significant = 99,
     .videoInfoReadable = true},
    {.name = "BitFieldsNoMasks",
     .block = Bitmap(32, BI_BITFIELDS),
     .subtype = MEDIASUBTYPE_RGB32,
     .significant = 88,
     .videoInfoReadable = true},
    {.name = "Rgb555MasksBehindOddBiSize",
     .block = WithBiSize(Bitmap(16, BI_BITFIELDS, Masks::Rgb555), 41),
     .subtype = MEDIASUBTYPE_RGB555,
     .accepted = true,
     .significant = 101,
     .videoInfoReadable = true},
    {.name = "Rgb565MasksShort",
     .block = Bitmap(16, BI_BITFIELDS, Masks::Rgb565),
     .subtype = MEDIASUBTYPE_RGB565,
     .formats = VIDFMT_RGB565,
     .cutTo = 97,
     .significant = 97,
     .videoInfoReadable = true},
    {.name = "GrayPaletteWhole",
     .block = WithPalette(Bitmap(8), Palette::Gray),
     .subtype = MEDIASUBTYPE_RGB8,
     .formats = VIDFMT_RGB8_GRAY,
     .accepted = true,
     .significant = 1112,
     .videoInfoReadable = true},
    {.name = "GrayPaletteLastEntryShort",
     .block = WithPalette(Bitmap(8), Palette::Gray),
     .subtype = MEDIASUBTYPE_RGB8,
     .formats = VIDFMT_RGB8_GRAY,
     .cutTo = 1111,
     .significant = 1111,
     .videoInfoReadable = true},
    {.name = "GrayPaletteBehindLargerHeader",
     .block = WithPalette(WithBiSize(Bitmap(8), 44), Palette::Gray),
     .subtype = MEDIASUBTYPE_RGB8,
     .formats = VIDFMT_RGB8_GRAY,
     .accepted = true,
     .significant = 1116,
     .videoInfoReadable = true},
    // 4 x biClrUsed would wrap in 32 bits; the palette cannot be there, so the gray test fails.
    {.name = "GrayPaletteCountMaximal",
     .block = WithPalette(Bitmap(8), Palette::None, 0xFFFFFFFF),
     .subtype = MEDIASUBTYPE_RGB8,
     .formats = VIDFMT_RGB8_GRAY,
     .significant = 88,
     .videoInfoReadable = true},
    // Any palette is fine for the filter's mask, so none is read and its absence does not matter.
    {.name = "Rgb8WithoutPalette",
     .block = Bitmap(8),
     .subtype = MEDIASUBTYPE_RGB8,
     .accepted = true,
     .significant = 88,
     .videoInfoReadable = true},
    {.name = "VideoInfo2HeaderOneByteShort", .block = InfoTwo(Bitmap(24)), .cutTo = 111, .significant = 111},
    {.name = "VideoInfo2Whole", .block = InfoTwo(Bitmap(24)), .accepted = true, .significant = 112},
    {.name = "VideoInfo2MasksShort",
     .block = InfoTwo(Bitmap(32, BI_BITFIELDS, Masks::Rgb888)),
     .subtype = MEDIASUBTYPE_RGB32,
     .cutTo = 123,
     .significant = 123},
};

class FormatBlockBounds : public testing::TestWithParam<BoundsCase>
{
};

TEST_P(FormatBlockBounds, ReadersStayInsideTheBlock) {
    const BoundsCase &row = GetParam();
    VideoBlock shape = row.block;
    shape.avgTimePerFrame = kBlockFrameTime;
    std::vector<BYTE> bytes = shape.Build();
    // Runs before the cut, while the whole bitmap header is still there to write into.
    if (row.patchBiSize)
        HeaderOf(bytes, row.block.videoInfo2).biSize = *row.patchBiSize;
    // kWhole is larger than any block here, so min keeps the built size; a cutTo of 0 leaves an
    // empty block.
    bytes.resize(std::min<size_t>(bytes.size(), row.cutTo));
    GuardedFormat block(bytes);
    AM_MEDIA_TYPE mt = block.MediaType();
    mt.subtype = row.subtype;
    mt.formattype = row.block.videoInfo2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;

    // The flag follows the block's own kind, as the format type above does, so a refusal can't
    // come from the two disagreeing.
    EXPECT_EQ(CZANTCommon().CheckVideoFormat(&mt, row.formats, row.block.videoInfo2),
              row.accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
    // No format type is passed here, and each VideoInfo2 row expects its full length back: 111,
    // 112 or 123.
    EXPECT_EQ(SignificantFormatLength(mt.pbFormat, mt.cbFormat), row.significant);
    EXPECT_EQ(VideoInfoOf(mt) != nullptr, row.videoInfoReadable);
    // AvgTimePerFrame fills bytes 40 to 47 in both header structures, so 48 bytes are enough and
    // 47 are not.
    EXPECT_EQ(GetAvgTimePerFrame(&mt), row.frameTimeReadable ? kBlockFrameTime : DEFAULT_FRAME_DURATION);
    // A type always equals itself, whatever its block holds.
    EXPECT_TRUE(IsSameMediaType(mt, mt));
}

INSTANTIATE_TEST_SUITE_P(All, FormatBlockBounds, testing::ValuesIn(kBounds), CaseName<BoundsCase>);

// A null pbFormat is no format block, whatever cbFormat claims.
TEST(FormatBlockBounds, NullBlockWithLengthIsNoBlock) {
    GuardedFormat reference(VideoBlock{}.Build());
    AM_MEDIA_TYPE withLength = reference.MediaType();
    // cbFormat keeps the length of the reference block, so only the pointer says that there is no
    // block.
    withLength.pbFormat = nullptr;
    AM_MEDIA_TYPE none = withLength;
    none.cbFormat = 0;

    EXPECT_EQ(CZANTCommon().CheckVideoFormat(&withLength, VIDFMT_INPUT, FALSE), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(SignificantFormatLength(nullptr, withLength.cbFormat), 0u);
    EXPECT_EQ(VideoInfoOf(withLength), nullptr);
    EXPECT_EQ(GetAvgTimePerFrame(&withLength), DEFAULT_FRAME_DURATION);
    EXPECT_TRUE(IsSameMediaType(withLength, none));
    // Both sides have the same cbFormat here, and the null pointer alone makes them differ.
    EXPECT_FALSE(IsSameMediaType(withLength, reference.MediaType()));
}

} // namespace
