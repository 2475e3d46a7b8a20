#include "mediatype.h"

#include "hresult.h"

#include <cstring>

void FreeMediaType(AM_MEDIA_TYPE &mt)
{
    if (mt.cbFormat != 0 || mt.pbFormat != nullptr)
        CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    if (mt.pUnk != nullptr)
    {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void DeleteMediaType(AM_MEDIA_TYPE *pmt)
{
    if (pmt == nullptr)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE *pDest, const AM_MEDIA_TYPE *pSource)
{
    if (pDest == nullptr || pSource == nullptr)
        return E_POINTER;
    *pDest = *pSource;
    // A length without a block, or a block without a length, is copied as no format at all, so the
    // two fields agree in the copy.
    if (pSource->cbFormat != 0 && pSource->pbFormat != nullptr)
    {
        pDest->pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(pSource->cbFormat));
        if (pDest->pbFormat == nullptr)
        {
            *pDest = AM_MEDIA_TYPE{};
            return E_OUTOFMEMORY;
        }
        std::memcpy(pDest->pbFormat, pSource->pbFormat, pSource->cbFormat);
    }
    else
    {
        pDest->cbFormat = 0;
        pDest->pbFormat = nullptr;
    }
    // The structure copy brought the pointer over without a reference; the copy needs its own,
    // since FreeMediaType releases one.
    if (pDest->pUnk != nullptr)
        pDest->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE *CreateMediaType(const AM_MEDIA_TYPE *pSource)
{
    auto *pmt = static_cast<AM_MEDIA_TYPE *>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (pmt == nullptr)
        return nullptr;
    if (FAILED(CopyMediaType(pmt, pSource)))
    {
        // A failed copy owns nothing, so only the record is freed. After E_POINTER it is still
        // uninitialised, and DeleteMediaType would read garbage from it.
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

CMediaType::CMediaType() : AM_MEDIA_TYPE{}
{
    bFixedSizeSamples = TRUE;
    lSampleSize = 1;
}

CMediaType::CMediaType(const GUID *pMajorType) : CMediaType()
{
    majortype = *pMajorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE &mt) : AM_MEDIA_TYPE{}
{
    Set(mt);
}

CMediaType::CMediaType(const CMediaType &mt) : AM_MEDIA_TYPE{}
{
    Set(mt);
}

CMediaType &CMediaType::operator=(const AM_MEDIA_TYPE &mt)
{
    Set(mt);
    return *this;
}

CMediaType &CMediaType::operator=(const CMediaType &mt)
{
    Set(mt);
    return *this;
}

CMediaType::~CMediaType()
{
    FreeMediaType(*this);
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE &mt)
{
    if (&mt == this)
        return S_OK;
    AM_MEDIA_TYPE copy{};
    // A failed copy keeps the type held: a pin or filter whose copy fails stays with a type it can use.
    RETURN_IF_FAILED(CopyMediaType(&copy, &mt));
    FreeMediaType(*this);
    static_cast<AM_MEDIA_TYPE &>(*this) = copy;
    return S_OK;
}

void CMediaType::SetSampleSize(ULONG cb)
{
    if (cb == 0)
    {
        bFixedSizeSamples = FALSE;
        lSampleSize = 0;
    }
    else
    {
        bFixedSizeSamples = TRUE;
        lSampleSize = cb;
    }
}

BYTE *CMediaType::AllocFormatBuffer(ULONG cb)
{
    if (pbFormat != nullptr)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
    if (cb == 0)
        return nullptr;
    pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(cb));
    if (pbFormat == nullptr)
        return nullptr;
    std::memset(pbFormat, 0, cb);
    // Set only once the block exists, so a failed allocation leaves a null pointer with length 0.
    cbFormat = cb;
    return pbFormat;
}

// The source p must not point into this object's own format block, which is freed before p is
// read.
bool CMediaType::SetFormat(const BYTE *p, ULONG cb)
{
    if (cb == 0)
    {
        AllocFormatBuffer(0);
        return true;
    }
    if (AllocFormatBuffer(cb) == nullptr)
        return false;
    std::memcpy(pbFormat, p, cb);
    return true;
}

// Sample size, the flags and pUnk take no part in the comparison.
bool CMediaType::operator==(const CMediaType &other) const
{
    return IsEqualGUID(majortype, other.majortype) && IsEqualGUID(subtype, other.subtype) &&
           IsEqualGUID(formattype, other.formattype) && cbFormat == other.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

// GUID_NULL in the pattern matches anything, in the major type too; GUID_NULL in this object's own
// fields is no wildcard. Format blocks are not compared.
bool CMediaType::MatchesPartial(const CMediaType *pPartial) const
{
    if (!IsEqualGUID(pPartial->majortype, GUID_NULL) && !IsEqualGUID(majortype, pPartial->majortype))
        return false;
    if (!IsEqualGUID(pPartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, pPartial->subtype))
        return false;
    if (!IsEqualGUID(pPartial->formattype, GUID_NULL) && !IsEqualGUID(formattype, pPartial->formattype))
        return false;
    return true;
}
