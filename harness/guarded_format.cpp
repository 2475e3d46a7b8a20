/*
 * Places bytes directly in front of an inaccessible page and dresses them up as a video media
 * type. GuardedBuffer owns the pages and hands them on by move; GuardedFormat builds a block in a
 * temporary vector, copies it into such a buffer and describes it through MediaType. The media
 * type only borrows the block, so the GuardedFormat must outlive it.
 */
#include "harness/guarded_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace
{

DWORD PageSize()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize;
}

} // namespace

GuardedBuffer::GuardedBuffer(DWORD cb) : m_cb(cb)
{
    const DWORD page = PageSize();
    // With 4096-byte pages, cb = 4096 needs one data page and 4097 needs two; cb = 0 needs none,
    // leaving just the guard page.
    const SIZE_T dataPages = (static_cast<SIZE_T>(cb) + page - 1) / page;
    const SIZE_T total = (dataPages + 1) * page;
    m_pBase = static_cast<BYTE *>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (m_pBase == nullptr)
        throw std::runtime_error("GuardedBuffer: VirtualAlloc failed");
    DWORD oldProtect = 0;
    BYTE *guard = m_pBase + dataPages * page;
    if (!VirtualProtect(guard, page, PAGE_NOACCESS, &oldProtect))
    {
        // No destructor runs for an object whose constructor throws, so the pages are released
        // here.
        VirtualFree(m_pBase, 0, MEM_RELEASE);
        throw std::runtime_error("GuardedBuffer: VirtualProtect failed");
    }
    // The start takes whatever alignment cb leaves: 90 bytes begin at offset 4006 of a 4096-byte
    // page.
    m_pData = guard - cb;
}

GuardedBuffer::GuardedBuffer(const void *pBytes, DWORD cb) : GuardedBuffer(cb)
{
    if (cb != 0)
        std::memcpy(m_pData, pBytes, cb);
}

GuardedBuffer::GuardedBuffer(GuardedBuffer &&other) noexcept
    : m_pBase(std::exchange(other.m_pBase, nullptr)), m_pData(std::exchange(other.m_pData, nullptr)),
      m_cb(std::exchange(other.m_cb, 0))
{
}

GuardedBuffer &GuardedBuffer::operator=(GuardedBuffer &&other) noexcept
{
    // The old pages end up in moved and are freed on return; a self-move gets its own pages back.
    GuardedBuffer moved(std::move(other));
    std::swap(m_pBase, moved.m_pBase);
    std::swap(m_pData, moved.m_pData);
    std::swap(m_cb, moved.m_cb);
    return *this;
}

GuardedBuffer::~GuardedBuffer()
{
    if (m_pBase != nullptr)
        VirtualFree(m_pBase, 0, MEM_RELEASE);
}

namespace
{

std::vector<BYTE> Rgb24Block(DWORD cbFormat, DWORD biSize)
{
    VIDEOINFOHEADER vih{};
    vih.AvgTimePerFrame = 333333;
    vih.bmiHeader.biSize = biSize;
    vih.bmiHeader.biWidth = 320;
    vih.bmiHeader.biHeight = 240;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = BI_RGB;
    vih.bmiHeader.biSizeImage = 320 * 3 * 240;
    std::vector<BYTE> block(cbFormat, 0);
    // biSize lies at offset 48, so a 48-byte block lacks it and a 52-byte block ends right after
    // it. Bytes beyond the structure stay zero.
    std::memcpy(block.data(), &vih, std::min<size_t>(cbFormat, sizeof(vih)));
    return block;
}

} // namespace

GuardedFormat::GuardedFormat(DWORD cbFormat, DWORD biSize) : GuardedFormat(Rgb24Block(cbFormat, biSize)) {}

GuardedFormat::GuardedFormat(const std::vector<BYTE> &block)
    : m_buffer(block.data(), static_cast<DWORD>(block.size()))
{
}

AM_MEDIA_TYPE GuardedFormat::MediaType() const
{
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = 320 * 3 * 240;
    mt.cbFormat = Size();
    mt.pbFormat = Data();
    return mt;
}
