// Row reversal in place: rows of the padded stride exchanged whole, never a byte outside the buffer.
#include "filter/row_flip.h"
#include "filter/video_format.h"
#include "tests/support/case_name.h"
#include "harness/guarded_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Marks a row whose buffer is exactly the picture. It cannot be 0, since BufferEmpty gives 0 as a
// real size.
constexpr LONGLONG kPictureSize = -1;

struct FlipCase
{
    const char *name;
    LONG width;
    LONG height;
    WORD bitCount;
    DWORD stride;                          // RowStride's answer
    HRESULT expected = S_OK;
    LONGLONG bufferBytes = kPictureSize;   // stride x |height| unless given
    DWORD slackBytes = 0;                  // bytes behind the picture, never touched
};

void PrintTo(const FlipCase &row, std::ostream *os)
{
    *os << row.name;
}

// Strides round up to 4 bytes: 321 pixels of 24 bits take 963 bytes and give 964; 33 pixels of 1
// bit take 5 and give 8. A stride of 0 stands for a width that is zero, negative or too large for
// 32 bits; only the zero width is accepted. The short buffers miss by one byte: 59 against 12 x 5
// = 60, and 11 against 12, which is refused even though one row needs no exchange.
const FlipCase kFlips[] = {
    {"Rgb24Width321Height5", 321, 5, 24, 964},
    {"Rgb8Width10Height5", 10, 5, 8, 12},
    {"EvenHeight", 10, 4, 8, 12},
    {"HeightTwo", 321, 2, 24, 964},
    {"HeightOne", 321, 1, 24, 964},
    {"HeightZero", 321, 0, 24, 964},
    {"TopDown", 321, -5, 24, 964},
    {"Rgb32", 7, 3, 32, 28},
    {"Rgb555", 3, 3, 16, 8},
    {"OneBit", 33, 3, 1, 8},
    {"RowWiderThanScratch", 1500, 3, 32, 6000},
    {"WidthZero", 0, 5, 24, 0},
    {"BufferLargerThanPicture", 10, 5, 8, 12, S_OK, kPictureSize, 100},
    {"BufferOneByteShort", 10, 5, 8, 12, E_INVALIDARG, 59},
    {"BufferEmpty", 10, 2, 8, 12, E_INVALIDARG, 0},
    {"OneRowBufferShort", 10, 1, 8, 12, E_INVALIDARG, 11},
    {"NegativeWidth", -10, 5, 8, 0, E_INVALIDARG, 64},
    {"StrideBeyond32Bits", LONG_MAX, 2, 32, 0, E_INVALIDARG, 64},
    {"HeightBeyondBuffer", 10, LONG_MAX, 8, 12, E_INVALIDARG, 64},
    {"MostNegativeHeight", 10, LONG_MIN, 8, 12, E_INVALIDARG, 64},
};

BITMAPINFOHEADER Header(LONG width, LONG height, WORD bitCount)
{
    BITMAPINFOHEADER bmi{};
    bmi.biSize = sizeof(bmi);
    bmi.biWidth = width;
    bmi.biHeight = height;
    bmi.biPlanes = 1;
    bmi.biBitCount = bitCount;
    return bmi;
}

// Neighbouring rows differ by 37 in every column, so a row left in place or moved to the wrong one
// is noticed. Row 2, column 3 gives 74 + 33 + 1 = 108; larger sums wrap at 256.
BYTE Pattern(LONGLONG row, LONGLONG column)
{
    return static_cast<BYTE>(row * 37 + column * 11 + 1);
}

class RowFlip : public testing::TestWithParam<FlipCase>
{
};

TEST_P(RowFlip, ExchangesWholeRowsInsideTheBuffer) {
    const FlipCase &row = GetParam();
    const BITMAPINFOHEADER bmi = Header(row.width, row.height, row.bitCount);
    ASSERT_EQ(RowStride(bmi), row.stride);
    // Widened before negating, because the magnitude of LONG_MIN does not fit in a LONG.
    const LONGLONG rows = row.height < 0 ? -static_cast<LONGLONG>(row.height) : row.height;
    const LONGLONG picture = row.bufferBytes == kPictureSize ? row.stride * rows : row.bufferBytes;
    GuardedBuffer buffer(static_cast<DWORD>(picture + row.slackBytes));
    // Padding and slack are filled as well, so the comparisons cover them. The stride is tested
    // first to avoid dividing by zero.
    for (DWORD i = 0; i < buffer.Size(); ++i)
        buffer.Data()[i] = Pattern(row.stride ? i / row.stride : 0, row.stride ? i % row.stride : i);
    const std::vector<BYTE> before(buffer.Data(), buffer.Data() + buffer.Size());

    ASSERT_EQ(FlipRowsInPlace(bmi, buffer.Data(), buffer.Size()), row.expected);

    if (row.expected != S_OK)
    {
        // A refused call must leave the whole buffer as it was, not half exchanged.
        EXPECT_EQ(std::vector<BYTE>(buffer.Data(), buffer.Data() + buffer.Size()), before);
        return;
    }
    // Row r must now hold what row rows - 1 - r held: with 5 rows, 0 and 4 trade places and row 2
    // stays. The sign of the height makes no difference, and with no rows the loop does nothing.
    for (LONGLONG r = 0; r < rows; ++r)
    {
        SCOPED_TRACE("row " + std::to_string(r));
        const BYTE *now = buffer.Data() + r * row.stride;
        const BYTE *was = before.data() + (rows - 1 - r) * row.stride;
        EXPECT_EQ(std::vector<BYTE>(now, now + row.stride), std::vector<BYTE>(was, was + row.stride));
    }
    // With 100 slack bytes behind a 60-byte picture, this compares bytes 60 to 159; without slack
    // both ranges are empty.
    const BYTE *slack = buffer.Data() + picture;
    EXPECT_EQ(std::vector<BYTE>(slack, slack + row.slackBytes),
              std::vector<BYTE>(before.begin() + picture, before.end()));
}

INSTANTIATE_TEST_SUITE_P(All, RowFlip, testing::ValuesIn(kFlips), CaseName<FlipCase>);

TEST(RowFlip, NullBufferIsRefused) {
    // The length of 60 matches 5 rows of 12 bytes, so the null pointer is the only reason to
    // refuse.
    EXPECT_EQ(FlipRowsInPlace(Header(10, 5, 8), nullptr, 60), E_POINTER);
}

} // namespace
