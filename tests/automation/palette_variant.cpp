/*
 * Moves palette bytes in and out of COM byte arrays and builds the byte patterns that the palette
 * tests compare them with. Read and Write both lock the array through SafeArrayAccessData, so each
 * successful access is paired with an unaccess. An array that is null, has no data or cannot be
 * locked reads as no bytes and takes none.
 */
#include "tests/automation/palette_variant.h"

#include "baseclasses/mediatype.h"

#include <dshow.h>

#include <algorithm>

PaletteVariant::PaletteVariant(ULONG cb, BYTE fill)
{
    V_VT(m_v.Get()) = VT_ARRAY | VT_UI1;
    V_ARRAY(m_v.Get()) = SafeArrayCreateVector(VT_UI1, 0, cb);
    Write(std::vector<BYTE>(cb, fill));
}

// The VARIANT is copied as it stands, array pointer included, so the caller must not clear v as
// well.
PaletteVariant PaletteVariant::Of(VARIANT v)
{
    PaletteVariant owner;
    *owner.m_v.Put() = v;
    return owner;
}

std::vector<BYTE> PaletteVariant::Read() const
{
    SAFEARRAY *pArray = Array();
    BYTE *pBytes = nullptr;
    if (pArray == nullptr || FAILED(SafeArrayAccessData(pArray, reinterpret_cast<void **>(&pBytes))))
        return {};
    if (pBytes == nullptr)   // a descriptor without data
    {
        SafeArrayUnaccessData(pArray);
        return {};
    }
    // The bound counts elements: 256 four-byte elements give only the first 256 bytes.
    std::vector<BYTE> bytes(pBytes, pBytes + pArray->rgsabound[0].cElements);
    SafeArrayUnaccessData(pArray);
    return bytes;
}

void PaletteVariant::Write(const std::vector<BYTE> &bytes)
{
    SAFEARRAY *pArray = Array();
    BYTE *pBytes = nullptr;
    if (pArray == nullptr || FAILED(SafeArrayAccessData(pArray, reinterpret_cast<void **>(&pBytes))))
        return;
    if (pBytes != nullptr)
        std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), pArray->rgsabound[0].cElements), pBytes);
    SafeArrayUnaccessData(pArray);
}

std::vector<BYTE> PalettePattern(DWORD cEntries, BYTE seed)
{
    std::vector<BYTE> bytes;
    for (DWORD i = 0; i < cEntries; ++i)
    {
        // The cast wraps at 256: with seed 200, entry 56 starts with 0.
        bytes.push_back(static_cast<BYTE>(i + seed));
        bytes.push_back(static_cast<BYTE>(i * 3));
        bytes.push_back(static_cast<BYTE>(255 - i));
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<BYTE> SourcePalette(DWORD cEntries, BYTE seed)
{
    std::vector<BYTE> bytes;
    for (DWORD i = 0; i < cEntries; ++i)
        bytes.insert(bytes.end(), {static_cast<BYTE>(i + seed), static_cast<BYTE>(255 - i),
                                   static_cast<BYTE>(i ^ 0x55), 0});
    return bytes;
}

std::vector<BYTE> Concat(std::vector<BYTE> a, const std::vector<BYTE> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An unconnected pin or a block too short for 256 entries gives an empty vector, which differs
// from a palette of zeros.
std::vector<BYTE> ConnectionPalette(IPin *pPin)
{
    CMediaType mt;
    if (FAILED(pPin->ConnectionMediaType(&mt)) || mt.cbFormat < sizeof(VIDEOINFOHEADER) + 1024)
        return {};
    const BYTE *pPalette = mt.pbFormat + sizeof(VIDEOINFOHEADER);
    return std::vector<BYTE>(pPalette, pPalette + 1024);
}
