/*
 * Builds a single overview picture from a stream of unknown length within bounded memory. Offer
 * shrinks the frames on the current spacing into equally sized 24-bit copies and thins them out
 * when too many have gathered. ShownPositions picks which copies appear, and both Shown and Draw
 * go through it, so the list of numbers matches the picture. Draw pastes the copies into a grid
 * and stamps each one's number, and Write hands the result to WriteBitmapFile.
 */
#include "demo/contact_sheet.h"

#include "demo/bitmap_file.h"
#include "filter/video_format.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
constexpr int kGlyphScale = 2;   // the 3x5 digits drawn 6x10
constexpr int kLabelPad = 2;
// Comes to 14 rows. Offer never makes a copy lower than this, so the box drawn by DrawNumber stays
// inside its cell.
constexpr int kMinThumbHeight = 5 * kGlyphScale + 2 * kLabelPad;   // room for the number's box

// Digits 0-9 in 3x5 cells, five rows of three bits from the top, the high bit on the left.
constexpr unsigned short kDigits[10] = {
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'001'001'001,
    0b111'101'111'101'111, 0b111'101'111'001'111,
};

DWORD Stride24(LONG width)
{
    // Rounds the row up to a multiple of 4 bytes, as bitmap rows require: 5 pixels take 15 bytes
    // and get 16.
    return static_cast<DWORD>((width * 3 + 3) & ~3);
}

// The pixel at (x, y) counted from the top left, as blue, green, red.
void ReadPixel(const FrameView &frame, DWORD stride, LONG height, LONG x, LONG y, BYTE *pBgr)
{
    const BITMAPINFOHEADER &bmi = *frame.pHeader;
    // A negative biHeight means the top row comes first. Otherwise the rows are stored from the
    // bottom: with height 480, y = 0 reads row 479.
    const LONG row = bmi.biHeight < 0 ? y : height - 1 - y;
    const BYTE *p = frame.pBits + stride * row;
    switch (bmi.biBitCount)
    {
    case 32:
    case 24:
    {
        const BYTE *q = p + x * (bmi.biBitCount / 8);
        pBgr[0] = q[0], pBgr[1] = q[1], pBgr[2] = q[2];
        break;
    }
    case 16:
    {
        const WORD v = static_cast<WORD>(p[x * 2] | (p[x * 2 + 1] << 8));
        // Stretches five bits to the full byte range, so 31 becomes 255 and 16 becomes 131. Blue
        // sits in the low bits, red in the high ones.
        pBgr[0] = static_cast<BYTE>((v & 0x1F) * 255 / 31);
        pBgr[1] = static_cast<BYTE>(((v >> 5) & 0x1F) * 255 / 31);
        pBgr[2] = static_cast<BYTE>(((v >> 10) & 0x1F) * 255 / 31);
        break;
    }
    default:
    {
        const BYTE index = p[x];
        // An index past the end of the palette gives black instead of a read beyond the table.
        const RGBQUAD entry = index < frame.cPalette ? frame.pPalette[index] : RGBQUAD{};
        pBgr[0] = entry.rgbBlue, pBgr[1] = entry.rgbGreen, pBgr[2] = entry.rgbRed;
        break;
    }
    }
}

void FillRect(std::vector<BYTE> &image, DWORD stride, LONG x0, LONG y0, LONG w, LONG h, BYTE value)
{
    // One value fills all three colour bytes, so this draws only greys. Nothing is clipped: the
    // rectangle must lie within the image.
    for (LONG y = y0; y < y0 + h; ++y)
        std::fill_n(image.begin() + stride * y + x0 * 3, w * 3, value);
}

// The number in white digits on a black box, its top left at (x0, y0).
void DrawNumber(std::vector<BYTE> &image, DWORD stride, LONG x0, LONG y0, LONG number)
{
    // The number must not be negative, as kDigits has no glyph for a minus sign.
    const std::string text = std::to_string(number);
    const LONG advance = 4 * kGlyphScale;
    // Each digit is 6 pixels wide plus a gap of 2; the last gap is taken off again. One digit
    // gives 8 + 4 - 2 = 10 pixels, two give 18.
    FillRect(image, stride, x0, y0, static_cast<LONG>(text.size()) * advance + 2 * kLabelPad - kGlyphScale,
             5 * kGlyphScale + 2 * kLabelPad, 0);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned short glyph = kDigits[text[i] - '0'];
        for (int gy = 0; gy < 5; ++gy)
        {
            for (int gx = 0; gx < 3; ++gx)
            {
                // Bit 14 is the top left cell and bit 0 the bottom right one.
                if (glyph & (1u << (14 - gy * 3 - gx)))
                    FillRect(image, stride,
                             x0 + kLabelPad + static_cast<LONG>(i) * advance + gx * kGlyphScale,
                             y0 + kLabelPad + gy * kGlyphScale, kGlyphScale, kGlyphScale, 255);
            }
        }
    }
}
}   // namespace

void CContactSheet::Offer(LONG number, const FrameView &frame)
{
    // Counts every offer, including those refused below, so the spacing follows the frames offered
    // and not the copies kept.
    const LONG index = m_cOffered++;
    if (index % m_spacing != 0 || frame.pHeader == nullptr || frame.pBits == nullptr)
        return;
    const BITMAPINFOHEADER &bmi = *frame.pHeader;
    const LONG width = bmi.biWidth;
    const LONG height = std::labs(bmi.biHeight);
    const DWORD stride = RowStride(bmi);
    const bool known =
        bmi.biBitCount == 8 || bmi.biBitCount == 16 || bmi.biBitCount == 24 || bmi.biBitCount == 32;
    // Must precede the sampling: it rules out a division by a zero width and reads past the
    // frame's bits. The product is taken in 64 bits so that a large header cannot wrap it.
    if (!known || width <= 0 || height <= 0 || stride == 0 ||
        static_cast<ULONGLONG>(stride) * height > frame.cbBits)
        return;
    // The first copy fixes the height for all later ones, whatever their shape, because Draw
    // relies on equal cells. 640x480 gives 160 * 480 / 640 = 120; extreme shapes are held between
    // 14 and 320.
    if (m_thumbHeight == 0)
        m_thumbHeight = static_cast<int>(
            std::clamp<LONGLONG>(LONGLONG(kThumbWidth) * height / width, kMinThumbHeight, 2 * kThumbWidth));

    Thumb thumb{number, std::vector<BYTE>(size_t(kThumbWidth) * m_thumbHeight * 3)};
    for (int y = 0; y < m_thumbHeight; ++y)
    {
        // Takes the nearest source row without averaging. From 480 rows to 120, y = 119 reads row
        // 476, so the result stays below height.
        const LONG sy = static_cast<LONG>(LONGLONG(y) * height / m_thumbHeight);
        for (int x = 0; x < kThumbWidth; ++x)
            ReadPixel(frame, stride, height, static_cast<LONG>(LONGLONG(x) * width / kThumbWidth), sy,
                      &thumb.bgr[(size_t(y) * kThumbWidth + x) * 3]);
    }
    m_kept.push_back(std::move(thumb));
    // At spacing 1 this happens after frame 31: frames 0, 2, ... 30 remain, and frame 32 is the
    // next to be kept. Between calls there are therefore at most 31 copies.
    if (m_kept.size() == 2 * kCells)
    {
        // Twice the spacing: keep the copies of frames 0, 2s, 4s, ...
        for (size_t i = 1; i < kCells; ++i)   // from 1: a copy moved onto itself would be emptied
            m_kept[i] = std::move(m_kept[2 * i]);
        m_kept.resize(kCells);
        m_spacing *= 2;
    }
}

// Above kCells the rounded division spreads the picks. With 17 copies, k = 7 gives 7 and k = 8
// gives 9, so only position 8 is left out; with 31, every second copy is picked. The step is
// larger than one, so no position comes twice.
std::vector<size_t> CContactSheet::ShownPositions() const
{
    std::vector<size_t> positions;
    const size_t kept = m_kept.size();
    if (kept <= kCells)
    {
        for (size_t i = 0; i < kept; ++i)
            positions.push_back(i);
        return positions;
    }
    // kCells of the kept copies, first and last included, as evenly spread as they allow.
    for (size_t k = 0; k < kCells; ++k)
        positions.push_back((k * (kept - 1) + (kCells - 1) / 2) / (kCells - 1));
    return positions;
}

std::vector<LONG> CContactSheet::Shown() const
{
    std::vector<LONG> numbers;
    for (size_t position : ShownPositions())
        numbers.push_back(m_kept[position].number);
    return numbers;
}

std::vector<BYTE> CContactSheet::Draw(LONG *pWidth, LONG *pHeight) const
{
    const std::vector<size_t> positions = ShownPositions();
    const LONG count = static_cast<LONG>(positions.size());
    const LONG columns = std::min<LONG>(count, kColumns);
    // Rounds up: 5 copies in 4 columns need 2 rows. Without copies columns is 0, and the test
    // avoids dividing by it.
    const LONG rows = columns > 0 ? (count + columns - 1) / columns : 0;
    *pWidth = columns * (kThumbWidth + kGap) + kGap;
    *pHeight = rows * (m_thumbHeight + kGap) + kGap;
    const DWORD stride = Stride24(*pWidth);
    std::vector<BYTE> image(size_t(stride) * *pHeight, 48);   // dark grey between the cells
    for (LONG i = 0; i < count; ++i)
    {
        const Thumb &thumb = m_kept[positions[i]];
        // Copy 5 lands in column 1, row 1: left is 4 + 164 = 168 and, at a height of 120, top is 4
        // + 124 = 128.
        const LONG left = kGap + (i % columns) * (kThumbWidth + kGap);
        const LONG top = kGap + (i / columns) * (m_thumbHeight + kGap);
        for (int y = 0; y < m_thumbHeight; ++y)
            std::copy_n(thumb.bgr.begin() + size_t(y) * kThumbWidth * 3, kThumbWidth * 3,
                        image.begin() + stride * (top + y) + left * 3);
        // Drawn after the copy, which would otherwise cover the number.
        DrawNumber(image, stride, left, top, thumb.number);
    }
    return image;
}

bool CContactSheet::Write(const char *pPath) const
{
    if (m_kept.empty())
        return false;
    LONG width = 0, height = 0;
    const std::vector<BYTE> image = Draw(&width, &height);
    BITMAPINFOHEADER bmi{};
    bmi.biSize = sizeof(bmi);
    bmi.biWidth = width;
    bmi.biHeight = -height;   // the rows are drawn from the top
    bmi.biPlanes = 1;
    bmi.biBitCount = 24;
    bmi.biCompression = BI_RGB;
    return WriteBitmapFile(pPath, bmi, nullptr, 0, image.data(), static_cast<DWORD>(image.size()));
}
