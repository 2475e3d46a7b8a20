// CMediaType: an AM_MEDIA_TYPE held by value with a deep copy of its format block; the free
// helpers for AM_MEDIA_TYPE records allocated by COM peers.
#pragma once

#include <dshow.h>

#include <memory>
#include <utility>

// Frees the format block and the pUnk reference, leaving an empty record.
void FreeMediaType(AM_MEDIA_TYPE &mt);
// Frees a record allocated with CoTaskMemAlloc (by CreateMediaType or a peer), and its contents.
void DeleteMediaType(AM_MEDIA_TYPE *pmt);
// Deep copy into an empty record; E_OUTOFMEMORY leaves *pDest empty.
HRESULT CopyMediaType(AM_MEDIA_TYPE *pDest, const AM_MEDIA_TYPE *pSource);
// A CoTaskMem copy for handing out through COM (IEnumMediaTypes, IMediaSample::GetMediaType).
AM_MEDIA_TYPE *CreateMediaType(const AM_MEDIA_TYPE *pSource);

struct MediaTypeDeleter
{
    void operator()(AM_MEDIA_TYPE *pmt) const { DeleteMediaType(pmt); }
};
using MediaTypePtr = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

class CMediaType : public AM_MEDIA_TYPE
{
public:
    CMediaType();
    explicit CMediaType(const GUID *pMajorType);
    // A copy that could not be made leaves the object empty (IsValid() false).
    CMediaType(const AM_MEDIA_TYPE &mt);
    CMediaType(const CMediaType &mt);
    CMediaType &operator=(const AM_MEDIA_TYPE &mt);
    CMediaType &operator=(const CMediaType &mt);
    ~CMediaType();

    // Deep copy; on failure the object keeps what it held.
    HRESULT Set(const AM_MEDIA_TYPE &mt);
    void Clear() { FreeMediaType(*this); }
    // Exchanges the two records, format blocks included: no copy, no allocation.
    void Swap(CMediaType &other) noexcept
    {
        std::swap(static_cast<AM_MEDIA_TYPE &>(*this), static_cast<AM_MEDIA_TYPE &>(other));
    }
    bool IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

    const GUID *Type() const { return &majortype; }
    const GUID *Subtype() const { return &subtype; }
    const GUID *FormatType() const { return &formattype; }
    void SetType(const GUID *p) { majortype = *p; }
    void SetSubtype(const GUID *p) { subtype = *p; }
    void SetFormatType(const GUID *p) { formattype = *p; }
    void SetSampleSize(ULONG cb);
    void SetTemporalCompression(BOOL b) { bTemporalCompression = b; }

    BYTE *Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    // A new zero-filled format block of cb bytes (null on failure, leaving no block).
    BYTE *AllocFormatBuffer(ULONG cb);
    // Copies cb bytes into a new format block; false when out of memory.
    bool SetFormat(const BYTE *p, ULONG cb);

    bool operator==(const CMediaType &other) const;
    bool operator!=(const CMediaType &other) const { return !(*this == other); }
    // Same major type, and subtype and format type unless the pattern leaves them GUID_NULL.
    bool MatchesPartial(const CMediaType *pPartial) const;
};
