// Test buffers that end where a PAGE_NOACCESS page begins, so a read one byte past their end faults
// at once instead of passing unnoticed.
#pragma once

#include <dshow.h>

#include <vector>

// cb bytes, zero-filled, ending at a no-access page. Move-only.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(DWORD cb);
    GuardedBuffer(const void *pBytes, DWORD cb);
    GuardedBuffer(GuardedBuffer &&other) noexcept;
    GuardedBuffer &operator=(GuardedBuffer &&other) noexcept;
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;
    ~GuardedBuffer();

    BYTE *Data() const { return m_pData; }
    DWORD Size() const { return m_cb; }
    // The first byte of the no-access page, right behind the buffer.
    const BYTE *GuardPage() const { return m_pData + m_cb; }

private:
    BYTE *m_pBase = nullptr;   // VirtualAlloc'd: the buffer's pages, then the guard page
    BYTE *m_pData = nullptr;
    DWORD m_cb = 0;
};

// A video format block at the end of a GuardedBuffer. MediaType() describes it as MEDIATYPE_Video,
// RGB24, FORMAT_VideoInfo; change the returned record's GUIDs as needed (it does not own the block).
class GuardedFormat
{
public:
    // cbFormat bytes of a VIDEOINFOHEADER for RGB24 320 x 240, cut off at cbFormat; the header's
    // biSize is set to biSize when the block reaches that field.
    explicit GuardedFormat(DWORD cbFormat, DWORD biSize = sizeof(BITMAPINFOHEADER));
    // A copy of a prepared block.
    explicit GuardedFormat(const std::vector<BYTE> &block);

    BYTE *Data() const { return m_buffer.Data(); }
    DWORD Size() const { return m_buffer.Size(); }
    AM_MEDIA_TYPE MediaType() const;

private:
    GuardedBuffer m_buffer;
};
