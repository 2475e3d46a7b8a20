// CContactSheet: one picture of a whole run. Keeps small copies of evenly spaced frames as they
// arrive, without knowing how many will come (every frame while few have come, then every second,
// fourth, ... one), and draws them in a grid with each frame's number. Called on one thread at a time
// (the sink's streaming thread, then the demo's main thread once the graph stopped).
#pragma once

#include <windows.h>

#include <vector>

// A frame as the sink receives it: an uncompressed bitmap (8 bits with palette, 16 bits 5-5-5, 24 or
// 32 bits), bottom-up unless biHeight is negative.
struct FrameView
{
    const BITMAPINFOHEADER *pHeader = nullptr;
    const RGBQUAD *pPalette = nullptr;   // 8 bits only
    DWORD cPalette = 0;
    const BYTE *pBits = nullptr;
    DWORD cbBits = 0;
};

class CContactSheet
{
public:
    static constexpr int kCells = 16;
    static constexpr int kColumns = 4;
    static constexpr int kThumbWidth = 160;
    static constexpr int kGap = 4;

    // Frame `number` (the name of its file) was delivered; a small copy is kept when it falls on
    // the current spacing. A frame whose bits do not fill its header's picture is skipped.
    void Offer(LONG number, const FrameView &frame);

    // The numbers of the frames the sheet shows, in order: at most kCells, evenly spaced.
    std::vector<LONG> Shown() const;
    bool Empty() const { return m_kept.empty(); }

    // The sheet as 24-bit rows from the top (stride rounded to 4 bytes), with its size.
    std::vector<BYTE> Draw(LONG *pWidth, LONG *pHeight) const;
    bool Write(const char *pPath) const;

private:
    struct Thumb
    {
        LONG number;
        std::vector<BYTE> bgr;   // m_thumbHeight rows of kThumbWidth pixels from the top, 3 bytes each
    };

    std::vector<size_t> ShownPositions() const;

    std::vector<Thumb> m_kept;   // offered frames 0, s, 2s, ... for the spacing s
    LONG m_cOffered = 0;
    LONG m_spacing = 1;
    int m_thumbHeight = 0;       // from the first frame's aspect
};
