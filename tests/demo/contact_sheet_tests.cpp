/*
 * Checks the contact sheet by offering it small synthetic frames and reading single pixels of what
 * it draws. TwoBandFrame makes a red-over-blue picture in a given bit depth and row order, and its
 * View is what CContactSheet::Offer receives; Sheet then calls Draw once and keeps the result for
 * At. The tests cover orientation and colour, the layout of the cells, which frame numbers remain
 * after many offers, the number drawn in a cell, and the refusal of a frame with too few bytes.
 */
#include "demo/contact_sheet.h"
#include "harness/video_type.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using Bgr = std::array<BYTE, 3>;
constexpr Bgr kRed = {0, 0, 255};
constexpr Bgr kBlue = {255, 0, 0};

// A frame whose upper half (as the picture is seen) is red and lower half blue, in any format.
struct TwoBandFrame
{
    TwoBandFrame(WORD bitCount, bool topDown, LONG width = 32, LONG height = 16)
    {
        header.biSize = sizeof(header);
        header.biWidth = width;
        header.biHeight = topDown ? -height : height;
        header.biPlanes = 1;
        header.biBitCount = bitCount;
        palette[1] = {0, 0, 255, 0};   // red
        palette[2] = {255, 0, 0, 0};   // blue
        const DWORD stride = VideoRowBytes(width, bitCount);
        bits.assign(size_t(stride) * height, 0);
        for (LONG y = 0; y < height; ++y)
        {
            const bool upper = y < height / 2;
            // y counts picture rows from the top; in a bottom-up frame of 16 rows, y = 0 therefore
            // lands in the last stored row, 15.
            BYTE *row = bits.data() + stride * (topDown ? y : height - 1 - y);
            for (LONG x = 0; x < width; ++x)
                Put(row, x, bitCount, upper);
        }
    }
    static void Put(BYTE *row, LONG x, WORD bitCount, bool red)
    {
        const Bgr c = red ? kRed : kBlue;
        switch (bitCount)
        {
        case 8:
            row[x] = red ? 1 : 2;
            break;
        case 16:
        {
            // Uncompressed 16-bit pixels are 5-5-5: red fills bits 10 to 14, blue bits 0 to 4. The
            // low byte is stored first.
            const WORD v = red ? 0x7C00 : 0x001F;
            row[x * 2] = static_cast<BYTE>(v), row[x * 2 + 1] = static_cast<BYTE>(v >> 8);
            break;
        }
        default:
            // Steps 3 or 4 bytes a pixel; at 32 bits the fourth byte keeps the zero it was filled
            // with.
            for (int i = 0; i < 3; ++i)
                row[x * (bitCount / 8) + i] = c[i];
        }
    }
    FrameView View() const
    {
        // The view points into this frame, so the frame must outlive it and bits must not be
        // resized while it is in use.
        return FrameView{&header, palette.data(), static_cast<DWORD>(palette.size()), bits.data(),
                         static_cast<DWORD>(bits.size())};
    }
    BITMAPINFOHEADER header{};
    std::array<RGBQUAD, 4> palette{};
    std::vector<BYTE> bits;
};

struct Sheet
{
    explicit Sheet(const CContactSheet &sheet) : pixels(sheet.Draw(&width, &height)) {}
    Bgr At(LONG x, LONG y) const
    {
        // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. Row
        // 0 is the top of the sheet, and x and y are not checked against its size.
        const BYTE *p = pixels.data() + ((width * 3 + 3) & ~3) * y + x * 3;
        return {p[0], p[1], p[2]};
    }
    // Must stay declared before pixels: members are initialised in this order, so the zeros are
    // set first and Draw's results are not overwritten.
    LONG width = 0, height = 0;
    std::vector<BYTE> pixels;
};

struct FormatCase
{
    const char *name;
    WORD bitCount;
    bool topDown;
};
const FormatCase kFormats[] = {
    {"Rgb8BottomUp", 8, false},   {"Rgb8TopDown", 8, true},     {"Rgb555BottomUp", 16, false},
    {"Rgb555TopDown", 16, true},  {"Rgb24BottomUp", 24, false}, {"Rgb24TopDown", 24, true},
    {"Rgb32BottomUp", 32, false}, {"Rgb32TopDown", 32, true},
};

class ContactSheetFormats : public testing::TestWithParam<FormatCase>
{
};
TEST_P(ContactSheetFormats, ShowsThePictureUprightInItsColours) {
    const TwoBandFrame frame(GetParam().bitCount, GetParam().topDown);
    CContactSheet sheet;
    sheet.Offer(0, frame.View());
    const Sheet drawn(sheet);
    // One cell, 160 wide and 80 high for a 2:1 frame, inside the gap.
    ASSERT_EQ(drawn.width, CContactSheet::kThumbWidth + 2 * CContactSheet::kGap);
    ASSERT_EQ(drawn.height, 80 + 2 * CContactSheet::kGap);
    const LONG right = CContactSheet::kGap + CContactSheet::kThumbWidth - 2;   // clear of the number
    EXPECT_EQ(drawn.At(right, CContactSheet::kGap + 1), kRed);
    EXPECT_EQ(drawn.At(right, CContactSheet::kGap + 78), kBlue);
}
INSTANTIATE_TEST_SUITE_P(All, ContactSheetFormats, testing::ValuesIn(kFormats), CaseName<FormatCase>);

TEST(ContactSheet, FewFramesAreAllShown) {
    const TwoBandFrame frame(24, false);
    CContactSheet sheet;
    for (LONG i = 0; i < 5; ++i)
        sheet.Offer(i + 100, frame.View());
    EXPECT_EQ(sheet.Shown(), (std::vector<LONG>{100, 101, 102, 103, 104}));
    const Sheet drawn(sheet);
    // Five cells at four to a row fill one row and start a second, with a gap around and between
    // them.
    EXPECT_EQ(drawn.width, 4 * (CContactSheet::kThumbWidth + CContactSheet::kGap) + CContactSheet::kGap);
    EXPECT_EQ(drawn.height, 2 * (80 + CContactSheet::kGap) + CContactSheet::kGap);
}

TEST(ContactSheet, ManyFramesShowAnEvenSpreadFromTheFirst) {
    const TwoBandFrame frame(24, false);
    for (LONG count : {17L, 100L, 1000L})
    {
        SCOPED_TRACE(count);
        CContactSheet sheet;
        for (LONG i = 0; i < count; ++i)
            sheet.Offer(i, frame.View());
        const std::vector<LONG> shown = sheet.Shown();
        ASSERT_EQ(shown.size(), size_t(CContactSheet::kCells));
        EXPECT_EQ(shown.front(), 0);
        // Steps at most twice the even step, and the last within one step of the end.
        const LONG step = count / CContactSheet::kCells;
        for (size_t i = 1; i < shown.size(); ++i)
        {
            EXPECT_GT(shown[i], shown[i - 1]);
            // The extra 1 allows for the rounding down of step: a step of 6 permits gaps of up to
            // 13.
            EXPECT_LE(shown[i] - shown[i - 1], 2 * step + 1);
        }
        EXPECT_GE(shown.back(), count - 1 - 2 * step);
        // The first copy survived every thinning out.
        const Sheet drawn(sheet);
        EXPECT_EQ(drawn.At(CContactSheet::kGap + CContactSheet::kThumbWidth - 2, CContactSheet::kGap + 1),
                  kRed);
    }
}

TEST(ContactSheet, NumbersEachCell) {
    const TwoBandFrame frame(24, false);
    CContactSheet sheet;
    sheet.Offer(0, frame.View());
    sheet.Offer(8, frame.View());
    const Sheet drawn(sheet);
    // The 3x5 digits drawn twice their size, two pixels into a black box at the cell's corner:
    // "0" is hollow in its middle, "8" is not.
    const LONG glyphX = CContactSheet::kGap + 2, glyphY = CContactSheet::kGap + 2;
    const LONG secondCell = CContactSheet::kThumbWidth + CContactSheet::kGap;
    const Bgr white = {255, 255, 255}, black = {0, 0, 0};
    EXPECT_EQ(drawn.At(glyphX, glyphY), white);
    // At twice the size, offset (2, 4) is column 1, row 2 of the 3x5 digit, its exact centre. The
    // second cell shows 8, the number given to Offer, although it holds only the second frame.
    EXPECT_EQ(drawn.At(glyphX + 2, glyphY + 4), black);
    EXPECT_EQ(drawn.At(secondCell + glyphX + 2, glyphY + 4), white);
    EXPECT_EQ(drawn.At(CContactSheet::kGap, CContactSheet::kGap), black);
}

TEST(ContactSheet, SkipsAFrameShorterThanItsHeader) {
    TwoBandFrame frame(32, false);
    // The header still describes 32 x 16 pixels of 4 bytes, 2048 in all, while the view now
    // reports 2047. Nothing is kept, so Write has no sheet to save and returns false.
    frame.bits.resize(frame.bits.size() - 1);
    CContactSheet sheet;
    sheet.Offer(0, frame.View());
    EXPECT_TRUE(sheet.Empty());
    EXPECT_FALSE(sheet.Write("never-written.bmp"));
}
}   // namespace
