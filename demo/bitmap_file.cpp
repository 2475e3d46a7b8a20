#include "demo/bitmap_file.h"

#include "demo/utf8.h"

#include <cstdio>
#include <memory>

namespace
{
struct FileCloser
{
    void operator()(FILE *f) const { std::fclose(f); }
};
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
        ok = std::fwrite(pBits, cbBits, 1, f.get()) == 1;
    return ok;
}
