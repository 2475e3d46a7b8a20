#include "demo/bitmap_file.h"

#include "demo/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
struct FileCloser
{
    void operator()(FILE *f) const { std::fclose(f); }
};

// True when the fourth byte of each 32-bit pixel carries no colour: BI_RGB, or bit fields that
// leave the top byte out.
bool HasSpareByte(const BITMAPINFOHEADER &bmi, const BYTE *pExtra, DWORD cbExtra)
{
    if (bmi.biBitCount != 32)
        return false;
    if (bmi.biCompression == BI_RGB)
        return true;
    DWORD masks[3] = {};
    if (bmi.biCompression != BI_BITFIELDS || pExtra == nullptr || cbExtra < sizeof(masks))
        return false;
    std::memcpy(masks, pExtra, sizeof(masks));
    return ((masks[0] | masks[1] | masks[2]) & 0xFF000000) == 0;
}

// The pixels with every fourth byte 0xFF, copied piece by piece into a buffer of our own: the frame
// itself stays as it was delivered. 32-bit rows have no padding, so the pixels run on across rows.
bool WriteOpaque(FILE *f, const BYTE *pBits, DWORD cbBits)
{
    BYTE piece[4096];   // a whole number of pixels
    for (DWORD done = 0; done < cbBits;)
    {
        const DWORD cb = std::min<DWORD>(sizeof(piece), cbBits - done);
        std::memcpy(piece, pBits + done, cb);
        for (DWORD i = 3; i < cb; i += 4)
            piece[i] = 0xFF;
        if (std::fwrite(piece, cb, 1, f) != 1)
            return false;
        done += cb;
    }
    return true;
}
}   // namespace

bool WriteBitmapFile(const char *pPath, const BITMAPINFOHEADER &bmi, const BYTE *pExtra, DWORD cbExtra,
                     const BYTE *pBits, DWORD cbBits)
{
    BITMAPINFOHEADER header = bmi;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biSizeImage = cbBits;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;   // "BM"
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + cbExtra;
    file.bfSize = file.bfOffBits + cbBits;

    std::unique_ptr<FILE, FileCloser> f(_wfopen(WideFromUtf8(pPath).c_str(), L"wb"));
    if (!f)
        return false;
    bool ok = std::fwrite(&file, sizeof(file), 1, f.get()) == 1 &&
              std::fwrite(&header, sizeof(header), 1, f.get()) == 1;
    if (ok && cbExtra != 0)
        ok = std::fwrite(pExtra, cbExtra, 1, f.get()) == 1;
    if (ok && cbBits != 0)
        ok = HasSpareByte(bmi, pExtra, cbExtra) ? WriteOpaque(f.get(), pBits, cbBits)
                                                : std::fwrite(pBits, cbBits, 1, f.get()) == 1;
    return ok;
}
