// Which media types the format check admits, for the filter's own mask and for the other classes.
// Every block sits at the end of a guarded page, so a read past cbFormat faults.
#include "filter/format_classes.h"
#include "include/zntguids.h"
#include "tests/filter/formats_video_block.h"
#include "tests/support/case_name.h"
#include "harness/guarded_format.h"

#include <dvdmedia.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace
{

// Puts one media type per table row to CheckVideoFormat and expects either S_OK or
// VFW_E_TYPE_NOT_ACCEPTED. A row gives the three GUIDs, the format block, the mask of classes that
// may match and the flag for the header kind; the test builds the block, sets the GUIDs and makes
// a single call. The rows are positional, so field order here is part of the table, and fields a
// row leaves out fall back to the input mask, a refusal and a FORMAT_VideoInfo video type. Two
// plain tests cover a null type and the value of the input mask.
struct FormatCase
{
    const char *name;
    GUID subtype;
    // Whether this is built with InfoTwo is separate from formattype and videoInfo2, so a row can
    // make the three disagree, as VideoInfo2HeaderAt48 does with an 88-byte block where 72 + 40 =
    // 112 bytes are needed.
    VideoBlock block;
    // A type passes when one of the classes in the mask takes it, so the same block can be
    // accepted under one mask and refused under another, as Gray12 and Gray12In16Class show.
    DWORD formats = VIDFMT_INPUT;
    // A row that stops before this field expects a refusal; an accepted type has to say true.
    bool accepted = false;
    GUID formattype = FORMAT_VideoInfo;
    // Has to agree with formattype: VideoInfo2Refused and VideoInfoWhenVideoInfo2Asked each have
    // the two at odds and are refused.
    BOOL videoInfo2 = FALSE;
    // Only AudioMajorType sets this, and so has to spell out every field before it.
    GUID majortype = MEDIATYPE_Video;
};

void PrintTo(const FormatCase &row, std::ostream *os)
{
    *os << row.name;
}

// Plain 16-bit blocks pass as RGB555 but not as RGB565, which needs its own masks. YUY2 and UYVY
// need an even width: 320 passes and 321 does not, while a height of 241 is fine for YUY2. YV12
// needs both even, whatever the sign of the height, so -240 passes and -241 does not. The two gray
// classes share MEDIASUBTYPE_ZGRY and are told apart by biBitCount, 12 or 16, so 8 bits fit
// neither. The gray palette class refuses a palette with a single entry off.
const FormatCase kFormats[] = {
    // The filter's input mask: what the filter itself admits.
    {"Rgb32", MEDIASUBTYPE_RGB32, Bitmap(32), VIDFMT_INPUT, true},
    {"Argb32", MEDIASUBTYPE_ARGB32, Bitmap(32), VIDFMT_INPUT, true},
    {"Rgb32BitFields", MEDIASUBTYPE_RGB32, Bitmap(32, BI_BITFIELDS, Masks::Rgb888), VIDFMT_INPUT, true},
    {"Argb32BitFields", MEDIASUBTYPE_ARGB32, Bitmap(32, BI_BITFIELDS, Masks::Rgb888), VIDFMT_INPUT, true},
    {"Rgb32BitFieldsBgrOrder", MEDIASUBTYPE_RGB32, Bitmap(32, BI_BITFIELDS, Masks::Bgr888)},
    {"Rgb32With24Bits", MEDIASUBTYPE_RGB32, Bitmap(24)},
    {"Rgb32Rle", MEDIASUBTYPE_RGB32, Bitmap(32, BI_RLE8)},
    {"Rgb24", MEDIASUBTYPE_RGB24, Bitmap(24), VIDFMT_INPUT, true},
    {"Rgb24TopDown", MEDIASUBTYPE_RGB24, Sized(Bitmap(24), 320, -240), VIDFMT_INPUT, true},
    {"Rgb24OddSizes", MEDIASUBTYPE_RGB24, Sized(Bitmap(24), 321, 241), VIDFMT_INPUT, true},
    {"Rgb24With32Bits", MEDIASUBTYPE_RGB24, Bitmap(32)},
    {"Rgb24BitFields", MEDIASUBTYPE_RGB24, Bitmap(24, BI_BITFIELDS, Masks::Rgb888)},
    {"Rgb555", MEDIASUBTYPE_RGB555, Bitmap(16), VIDFMT_INPUT, true},
    {"Argb1555", MEDIASUBTYPE_ARGB1555, Bitmap(16), VIDFMT_INPUT, true},
    {"Rgb555BitFields", MEDIASUBTYPE_RGB555, Bitmap(16, BI_BITFIELDS, Masks::Rgb555), VIDFMT_INPUT, true},
    {"Rgb555With565Masks", MEDIASUBTYPE_RGB555, Bitmap(16, BI_BITFIELDS, Masks::Rgb565)},
    {"Rgb555With24Bits", MEDIASUBTYPE_RGB555, Bitmap(24)},
    {"Rgb565NotInInputMask", MEDIASUBTYPE_RGB565, Bitmap(16, BI_BITFIELDS, Masks::Rgb565)},
    {"Rgb8AnyPalette", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8), Palette::Colour), VIDFMT_INPUT, true},
    {"Rgb8GrayPalette", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8), Palette::Gray), VIDFMT_INPUT, true},
    {"Rgb8Rle8", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8, BI_RLE8), Palette::Colour)},
    {"Rgb8With4Bits", MEDIASUBTYPE_RGB8, Bitmap(4)},
    {"Rgb4", MEDIASUBTYPE_RGB4, Bitmap(4)},
    {"Rgb1", MEDIASUBTYPE_RGB1, Bitmap(1)},
    {"Yuy2NotInInputMask", MEDIASUBTYPE_YUY2, Bitmap(16)},
    {"Yv12NotInInputMask", MEDIASUBTYPE_YV12, Bitmap(12)},
    {"Gray16NotInInputMask", MEDIASUBTYPE_ZGRY, Bitmap(16)},
    {"Mjpg", MEDIASUBTYPE_MJPG, Bitmap(24, MAKEFOURCC('M', 'J', 'P', 'G'))},
    {"AudioMajorType", MEDIASUBTYPE_RGB24, Bitmap(24), VIDFMT_INPUT, false, FORMAT_VideoInfo, FALSE,
     MEDIATYPE_Audio},
    {"NoFormatType", MEDIASUBTYPE_RGB24, Bitmap(24), VIDFMT_INPUT, false, GUID_NULL},
    {"VideoInfo2Refused", MEDIASUBTYPE_RGB24, InfoTwo(Bitmap(24)), VIDFMT_INPUT, false, FORMAT_VideoInfo2},
    {"VideoInfoWhenVideoInfo2Asked", MEDIASUBTYPE_RGB24, Bitmap(24), VIDFMT_INPUT, false, FORMAT_VideoInfo,
     TRUE},
    {"VideoInfo2Rgb24", MEDIASUBTYPE_RGB24, InfoTwo(Bitmap(24)), VIDFMT_INPUT, true, FORMAT_VideoInfo2, TRUE},
    {"VideoInfo2Rgb32BitFields", MEDIASUBTYPE_RGB32, InfoTwo(Bitmap(32, BI_BITFIELDS, Masks::Rgb888)),
     VIDFMT_INPUT, true, FORMAT_VideoInfo2, TRUE},
    {"VideoInfo2Rgb32BgrMasks", MEDIASUBTYPE_RGB32, InfoTwo(Bitmap(32, BI_BITFIELDS, Masks::Bgr888)),
     VIDFMT_INPUT, false, FORMAT_VideoInfo2, TRUE},
    // The header is read at 72 bytes: a VIDEOINFOHEADER block under the VideoInfo2 format is refused.
    {"VideoInfo2HeaderAt48", MEDIASUBTYPE_RGB24, Bitmap(24), VIDFMT_INPUT, false, FORMAT_VideoInfo2, TRUE},

    // Masks: none, only meaningless bits, all bits.
    {"MaskZero", MEDIASUBTYPE_RGB24, Bitmap(24), 0},
    {"MaskAboveClasses", MEDIASUBTYPE_RGB24, Bitmap(24), 0xFFFFF800},
    {"MaskAll", MEDIASUBTYPE_RGB24, Bitmap(24), 0xFFFFFFFF, true},
    {"Rgb24NotInMask", MEDIASUBTYPE_RGB24, Bitmap(24), VIDFMT_RGB32},
    {"Rgb565", MEDIASUBTYPE_RGB565, Bitmap(16, BI_BITFIELDS, Masks::Rgb565), VIDFMT_RGB565, true},
    {"Rgb565WithoutBitFields", MEDIASUBTYPE_RGB565, Bitmap(16), VIDFMT_RGB565},
    {"Rgb565With555Masks", MEDIASUBTYPE_RGB565, Bitmap(16, BI_BITFIELDS, Masks::Rgb555), VIDFMT_RGB565},
    {"Rgb565With24Bits", MEDIASUBTYPE_RGB565, Bitmap(24, BI_BITFIELDS, Masks::Rgb565), VIDFMT_RGB565},
    {"Rgb555OnlyClass", MEDIASUBTYPE_RGB555, Bitmap(16), VIDFMT_RGB555, true},
    {"Rgb555In565Class", MEDIASUBTYPE_RGB555, Bitmap(16, BI_BITFIELDS, Masks::Rgb565), VIDFMT_RGB565},
    {"GrayClassGrayPalette", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8), Palette::Gray), VIDFMT_RGB8_GRAY,
     true},
    {"GrayClass16GrayEntries", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8), Palette::Gray, 16), VIDFMT_RGB8_GRAY,
     true},
    {"GrayClassColourPalette", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8), Palette::Colour), VIDFMT_RGB8_GRAY},
    {"GrayClassOneEntryOff", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8), Palette::GrayOffByOne),
     VIDFMT_RGB8_GRAY},
    {"GrayClassOneEntryOffOf16", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8), Palette::GrayOffByOne, 16),
     VIDFMT_RGB8_GRAY},
    {"GrayClassRle8", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8, BI_RLE8), Palette::Gray), VIDFMT_RGB8_GRAY},
    {"Rgb8ClassColourPalette", MEDIASUBTYPE_RGB8, WithPalette(Bitmap(8), Palette::Colour), VIDFMT_RGB8, true},
    {"Yuy2Width320", MEDIASUBTYPE_YUY2, Sized(Bitmap(16), 320, 240), VIDFMT_YUY2, true},
    {"Yuy2Width321", MEDIASUBTYPE_YUY2, Sized(Bitmap(16), 321, 240), VIDFMT_YUY2},
    {"Yuy2OddHeight", MEDIASUBTYPE_YUY2, Sized(Bitmap(16), 320, 241), VIDFMT_YUY2, true},
    {"Yuy2NegativeOddWidth", MEDIASUBTYPE_YUY2, Sized(Bitmap(16), -321, 240), VIDFMT_YUY2},
    {"Yuy2With12Bits", MEDIASUBTYPE_YUY2, Sized(Bitmap(12), 320, 240), VIDFMT_YUY2},
    {"Yuy2InUyvyClass", MEDIASUBTYPE_YUY2, Sized(Bitmap(16), 320, 240), VIDFMT_UYVY},
    {"Uyvy", MEDIASUBTYPE_UYVY, Sized(Bitmap(16), 320, 240), VIDFMT_UYVY, true},
    {"UyvyWidth321", MEDIASUBTYPE_UYVY, Sized(Bitmap(16), 321, 240), VIDFMT_UYVY},
    {"Yv12", MEDIASUBTYPE_YV12, Sized(Bitmap(12), 320, 240), VIDFMT_YV12, true},
    {"Yv12TopDown", MEDIASUBTYPE_YV12, Sized(Bitmap(12), 320, -240), VIDFMT_YV12, true},
    {"Yv12Height241", MEDIASUBTYPE_YV12, Sized(Bitmap(12), 320, 241), VIDFMT_YV12},
    {"Yv12HeightMinus241", MEDIASUBTYPE_YV12, Sized(Bitmap(12), 320, -241), VIDFMT_YV12},
    {"Yv12Width321", MEDIASUBTYPE_YV12, Sized(Bitmap(12), 321, 240), VIDFMT_YV12},
    {"Yv12With16Bits", MEDIASUBTYPE_YV12, Sized(Bitmap(16), 320, 240), VIDFMT_YV12},
    {"Gray12", MEDIASUBTYPE_ZGRY, Bitmap(12), VIDFMT_GRAY12, true},
    {"Gray12In16Class", MEDIASUBTYPE_ZGRY, Bitmap(12), VIDFMT_GRAY16},
    {"Gray16", MEDIASUBTYPE_ZGRY, Bitmap(16), VIDFMT_GRAY16, true},
    {"Gray16In12Class", MEDIASUBTYPE_ZGRY, Bitmap(16), VIDFMT_GRAY12},
    {"Gray8BothClasses", MEDIASUBTYPE_ZGRY, Bitmap(8), VIDFMT_GRAY12 | VIDFMT_GRAY16},
    {"Gray16AnyCompression", MEDIASUBTYPE_ZGRY, Bitmap(16, MAKEFOURCC('Z', 'G', 'R', 'Y')), VIDFMT_GRAY16,
     true},
    {"Rgb24InGrayClasses", MEDIASUBTYPE_RGB24, Bitmap(24), VIDFMT_GRAY12 | VIDFMT_GRAY16},
};

class CheckVideoFormatTable : public testing::TestWithParam<FormatCase>
{
};

TEST_P(CheckVideoFormatTable, AcceptsExactlyTheListedClasses) {
    const FormatCase &row = GetParam();
    // Has to stay alive until the check returns, since mt points into its guarded memory.
    GuardedFormat block(row.block.Build());
    AM_MEDIA_TYPE mt = block.MediaType();
    mt.majortype = row.majortype;
    mt.subtype = row.subtype;
    mt.formattype = row.formattype;
    // The exact code is compared, so a refusal with some other failure code is an error too.
    EXPECT_EQ(CZANTCommon().CheckVideoFormat(&mt, row.formats, row.videoInfo2),
              row.accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
}

INSTANTIATE_TEST_SUITE_P(All, CheckVideoFormatTable, testing::ValuesIn(kFormats), CaseName<FormatCase>);

// A null type gets the same answer as an unsuitable one, not a pointer error.
TEST(CheckVideoFormat, RefusesANullType) {
    EXPECT_EQ(CZANTCommon().CheckVideoFormat(nullptr, VIDFMT_INPUT, FALSE), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(CheckVideoFormat, InputMaskIsTheFiveRgbClasses) {
    // 0x037 has bits 0, 1, 2, 4 and 5 set, which makes five classes. Rows without a mask of their
    // own lean on this value, so a change to it can turn their answers; MaskAboveClasses uses
    // 0xFFFFF800, which shares no bit with it.
    EXPECT_EQ(VIDFMT_INPUT, 0x037u);
}

} // namespace
