// The media type comparison: which fields and which format bytes make two types the same.
#include "filter/media_type_compare.h"
#include "tests/filter/formats_video_block.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace
{

// One side of a comparison: the record and the block it points at.
struct Side
{
    // The edits may resize or clear this, so mt's pointer and length are right only after
    // PointAtRgb has run.
    std::vector<BYTE> block;
    AM_MEDIA_TYPE mt{};
};

using Edit = void (*)(Side &side);

// Both sides start from the same block and changeBoth, then changeB sets the second apart; same
// says whether the two should still compare equal.
struct CompareCase
{
    const char *name;
    VideoBlock block;
    Edit changeB;             // applied to the second type only
    bool same;
    GUID subtype = MEDIASUBTYPE_RGB24;
    Edit changeBoth = nullptr;  // applied to both before changeB
};

void PrintTo(const CompareCase &row, std::ostream *os)
{
    *os << row.name;
}

// With clrUsed 0 an 8-bit block has the full 256 entries, 1024 bytes; trailingBytes go behind the
// palette.
VideoBlock Coloured(DWORD clrUsed, DWORD trailingBytes = 0)
{
    return WithTrailing(WithPalette(Bitmap(8), Palette::Colour, clrUsed), trailingBytes);
}

// The reference points into side.block, so it must not be kept across a resize.
BITMAPINFOHEADER &Bmi(Side &side)
{
    return HeaderOf(side.block);
}

VIDEOINFOHEADER &Vih(Side &side)
{
    return VideoInfoHeaderOf(side.block);
}

// Flips one bit of the byte at offset, counted from the end of the bitmap header.
void FlipBehindHeader(Side &side, size_t offset)
{
    // at() throws when the offset lies past the block, so a wrong row fails instead of writing
    // outside it. For the last of 256 entries, 255 * 4 + 2 gives 48 + 40 + 1022 = 1110, in a block
    // of 1112 bytes.
    side.block.at(HeaderOffset(false) + Bmi(side).biSize + offset) ^= 0x01;
}

// Only the GUIDs and the significant format bytes count, so the flags, the sample size and pUnk
// may differ. With 16 colours declared, the palette ends at 88 + 64 = 152: a flip at byte 148
// matters and one at 152 does not. Masks end at 100 in the same way. In the YUY2 rows all 96 bytes
// count, up to the flip at byte 95.
const CompareCase kComparisons[] = {
    {"Identical", Bitmap(24), [](Side &) {}, true},
    {"FixedSizeFlagDiffers", Bitmap(24), [](Side &b) { b.mt.bFixedSizeSamples = FALSE; }, true},
    {"TemporalCompressionDiffers", Bitmap(24), [](Side &b) { b.mt.bTemporalCompression = TRUE; }, true},
    {"SampleSizeDiffers", Bitmap(24), [](Side &b) { b.mt.lSampleSize = 12345; }, true},
    {"PunkDiffers", Bitmap(24), [](Side &b) { b.mt.pUnk = reinterpret_cast<IUnknown *>(&b); }, true},
    {"MajorTypeDiffers", Bitmap(24), [](Side &b) { b.mt.majortype = MEDIATYPE_Stream; }, false},
    {"SubtypeDiffers", Bitmap(24), [](Side &b) { b.mt.subtype = MEDIASUBTYPE_RGB32; }, false},
    {"FormatTypeDiffers", Bitmap(24), [](Side &b) { b.mt.formattype = FORMAT_VideoInfo2; }, false},
    {"SourceRectDiffers", Bitmap(24), [](Side &b) { Vih(b).rcSource.right = 160; }, false},
    {"TargetRectDiffers", Bitmap(24), [](Side &b) { Vih(b).rcTarget.bottom = 120; }, false},
    {"BitRateDiffers", Bitmap(24), [](Side &b) { Vih(b).dwBitRate = 1; }, false},
    {"AvgTimePerFrameDiffers", Bitmap(24), [](Side &b) { Vih(b).AvgTimePerFrame = 400000; }, false},
    {"HeightDiffers", Bitmap(24), [](Side &b) { Bmi(b).biHeight = 241; }, false},
    {"HeightSignDiffers", Bitmap(24), [](Side &b) { Bmi(b).biHeight = -240; }, false},
    {"ImageSizeDiffers", Bitmap(24), [](Side &b) { Bmi(b).biSizeImage += 4; }, false},
    // Bytes behind 48 + biSize are not part of a 24-bit picture's description.
    {"TrailingBytesOnlyInOne", WithTrailing(Bitmap(24), 16), [](Side &b) { b.block.resize(88); }, true},
    {"TrailingBytesDiffer", WithTrailing(Bitmap(24), 16), [](Side &b) { FlipBehindHeader(b, 15); }, true},
    {"PaletteFirstEntryDiffers", Coloured(0), [](Side &b) { FlipBehindHeader(b, 0); }, false},
    {"PaletteLastOf256Differs", Coloured(0), [](Side &b) { FlipBehindHeader(b, 255 * 4 + 2); }, false},
    {"PaletteLastOf16Differs", Coloured(16, 64), [](Side &b) { FlipBehindHeader(b, 15 * 4); }, false},
    {"PaletteEntryBeyondCountDiffers", Coloured(16, 64), [](Side &b) { FlipBehindHeader(b, 16 * 4); }, true},
    {"BitFieldMasksDiffer", Bitmap(16, BI_BITFIELDS, Masks::Rgb555), [](Side &b) { FlipBehindHeader(b, 4); },
     false, MEDIASUBTYPE_RGB555},
    {"BytesBehindMasksDiffer", WithTrailing(Bitmap(16, BI_BITFIELDS, Masks::Rgb565), 8),
     [](Side &b) { FlipBehindHeader(b, 12); }, true, MEDIASUBTYPE_RGB565},
    // Other compressions are significant in full.
    {"CompressedTrailingBytesDiffer", WithTrailing(Bitmap(16, MAKEFOURCC('Y', 'U', 'Y', '2')), 8),
     [](Side &b) { FlipBehindHeader(b, 7); }, false, MEDIASUBTYPE_YUY2},
    {"CompressedBlockLengthDiffers", WithTrailing(Bitmap(16, MAKEFOURCC('Y', 'U', 'Y', '2')), 8),
     [](Side &b) { b.block.resize(88); }, false, MEDIASUBTYPE_YUY2},
    {"BothWithoutBlock", Bitmap(24), [](Side &) {}, true, MEDIASUBTYPE_RGB24,
     [](Side &s) { s.block.clear(); }},
    {"OneWithoutBlock", Bitmap(24), [](Side &b) { b.block.clear(); }, false},
    // Blocks whose header is not all there, or declares itself too small, compare by all their bytes.
    {"ShortBlocksAlike", Bitmap(24), [](Side &) {}, true, MEDIASUBTYPE_RGB24,
     [](Side &s) { s.block.resize(60); }},
    {"ShortBlocksDiffer", Bitmap(24), [](Side &b) { b.block[59] ^= 1; }, false, MEDIASUBTYPE_RGB24,
     [](Side &s) { s.block.resize(60); }},
    {"ShortBlocksOfOtherLengths", Bitmap(24), [](Side &b) { b.block.resize(59); }, false, MEDIASUBTYPE_RGB24,
     [](Side &s) { s.block.resize(60); }},
    {"TinyBiSizeWidthDiffers", Bitmap(24), [](Side &b) { Bmi(b).biWidth = 321; }, false, MEDIASUBTYPE_RGB24,
     [](Side &s) { Bmi(s).biSize = 8; }},
};

// Each call builds its own bytes, so the two sides never share a buffer and can't pass by having
// the same pointer.
Side MakeSide(const CompareCase &row)
{
    Side side;
    side.block = row.block.Build();
    side.mt = MediaTypeOver(side.block, row.subtype);
    // 320 x 240 pixels at 3 bytes each; SampleSizeDiffers changes it on one side to show that it
    // is ignored.
    side.mt.lSampleSize = 230400;
    if (row.changeBoth != nullptr)
        row.changeBoth(side);
    return side;
}

// Must run after the last edit: cutting a block from 104 bytes to 88 has to show in cbFormat too.
void PointAtRgb(Side &side)
{
    side.mt.cbFormat = static_cast<ULONG>(side.block.size());
    // An empty vector may still return a non-null data(), which wouldn't be the missing block that
    // BothWithoutBlock and OneWithoutBlock mean.
    side.mt.pbFormat = side.block.empty() ? nullptr : side.block.data();
}

class MediaTypeComparison : public testing::TestWithParam<CompareCase>
{
};

TEST_P(MediaTypeComparison, ComparesGuidsAndSignificantBytesOnly) {
    const CompareCase &row = GetParam();
    Side a = MakeSide(row);
    Side b = MakeSide(row);
    row.changeB(b);
    PointAtRgb(a);
    PointAtRgb(b);
    EXPECT_EQ(IsSameMediaType(a.mt, b.mt), row.same);
    // Asked both ways round, since the answer must not depend on which side has the longer block,
    // as in TrailingBytesOnlyInOne with 104 and 88 bytes.
    EXPECT_EQ(IsSameMediaType(b.mt, a.mt), row.same);
}

INSTANTIATE_TEST_SUITE_P(All, MediaTypeComparison, testing::ValuesIn(kComparisons), CaseName<CompareCase>);

struct LengthCase
{
    const char *name;
    VideoBlock block;
    DWORD expected;
};

void PrintTo(const LengthCase &row, std::ostream *os)
{
    *os << row.name;
}

// Plenty of bytes behind the header, so the expected length is not merely cbFormat.
VideoBlock Bits(WORD bitCount, DWORD clrUsed = 0, DWORD trailingBytes = 2048)
{
    VideoBlock block = WithTrailing(Bitmap(bitCount), trailingBytes);
    // Set without adding palette entries; the trailing bytes stand in for them.
    block.clrUsed = clrUsed;
    return block;
}

// Up to 8 bits, a clrUsed of 0 means two to the power of the bit count: 16 entries for 4 bits, 2
// for 1 bit and 1 for 0 bits. The result is capped at the block, so Rgb8PaletteCutShort gives 88 +
// 100 = 188 and not 1112. A larger biSize counts in full: 48 + 56 = 104.
const LengthCase kLengths[] = {
    {"Rgb24", Bits(24), 88},
    {"Rgb32", Bits(32), 88},
    {"LargerHeader", WithBiSize(Bits(24), 56), 104},
    {"BitFields", WithTrailing(Bitmap(16, BI_BITFIELDS, Masks::Rgb565), 64), 100},
    {"BitFieldsWithoutMasks", WithTrailing(Bitmap(16, BI_BITFIELDS), 0), 88},
    {"Rgb8FullPalette", Coloured(0, 16), 88 + 256 * 4},
    {"Rgb8SixteenEntries", Coloured(16, 64), 88 + 16 * 4},
    {"Rgb8PaletteCutShort", Bits(8, 0, 100), 188},
    {"Rgb4", Bits(4), 88 + 16 * 4},
    {"Rgb1", Bits(1), 88 + 2 * 4},
    {"Rgb1WithClrUsed", Bits(1, 1), 88 + 4},
    {"ZeroBitsOneEntry", Bits(0), 88 + 4},
    {"Compressed", WithTrailing(Bitmap(16, MAKEFOURCC('Y', 'U', 'Y', '2')), 64), 88 + 64},
};

class SignificantLength : public testing::TestWithParam<LengthCase>
{
};

TEST_P(SignificantLength, CoversHeaderAndWhatItDeclares) {
    std::vector<BYTE> block = GetParam().block.Build();
    EXPECT_EQ(SignificantFormatLength(block.data(), static_cast<DWORD>(block.size())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(All, SignificantLength, testing::ValuesIn(kLengths), CaseName<LengthCase>);

} // namespace
