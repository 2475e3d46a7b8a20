/*
 * Gives each offered frame a verdict taken from its running number: drop, repeat the last one, or
 * pass with a band of rows inverted in place. The shape is checked first, but a mismatch only adds
 * to a counter and leaves the verdict alone.
 */
#include "demo/demo_callback.h"

#include <cstdint>

void CDemoCallback::Expect(LONG lWidth, LONG lHeight, LONG lBitCount)
{
    m_lWidth = lWidth;
    m_lHeight = lHeight;
    m_lBitCount = lBitCount;
}

STDMETHODIMP CDemoCallback::ReceiveProc(LONG_PTR pData, LONG lWidth, LONG lHeight, LONG lBitCount, LONG lSize,
                                        LONG bTopDown)
{
    const LONG frame = m_cOffered++;
    m_dwThreadId = GetCurrentThreadId();
    // Rows are padded to 4 bytes: 3 pixels of 24 bits make 72 bits, hence 12 bytes.
    const int64_t stride = ((int64_t(lWidth) * lBitCount + 31) / 32) * 4;
    const bool fits =
        pData != 0 && lWidth > 0 && lHeight > 0 && stride * lHeight <= int64_t(static_cast<uint32_t>(lSize));
    if (!fits || (m_lWidth != 0 && (lWidth != m_lWidth || lHeight != m_lHeight || lBitCount != m_lBitCount)))
        ++m_cWrong;
    if (frame % 10 == 9)
    {
        ++m_cDropped;
        return VDCALBK_ERR_DROP;
    }
    if (frame % 30 == 14)
    {
        ++m_cRepeated;
        return VDCALBK_ERR_DELIVERLASTFRAME;
    }

    if (fits)
    {
        // A band an eighth of the picture high, moving down by a few rows each frame, in picture
        // rows counted from the top whatever the buffer's row order.
        auto *pixels = reinterpret_cast<BYTE *>(pData);
        const LONG band = lHeight / 8 > 0 ? lHeight / 8 : 1;
        const LONG top = (frame * 4) % lHeight;
        // At height 480 the band has 60 rows; frame 118 starts at row 472, so the height check
        // cuts it to 8.
        for (LONG y = top; y < top + band && y < lHeight; ++y)
        {
            const LONG row = bTopDown ? y : lHeight - 1 - y;
            BYTE *p = pixels + stride * row;
            for (int64_t x = 0; x < stride; ++x)
                p[x] = static_cast<BYTE>(~p[x]);
        }
    }
    ++m_cPassed;
    return VDCALBK_ERR_OK;
}
