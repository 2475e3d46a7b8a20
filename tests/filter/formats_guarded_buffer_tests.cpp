// The harness's guarded buffers really end at a no-access page; the bounds tables rely on it.
#include "harness/guarded_format.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

// A failed query gives 0, which is neither PAGE_NOACCESS nor PAGE_READWRITE, so it fails the
// expectation instead of passing unnoticed.
DWORD ProtectionAt(const void *p)
{
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(p, &info, sizeof(info)) == sizeof(info) ? info.Protect : 0;
}

TEST(GuardedBuffer, EndsWhereANoAccessPageBegins) {
    // Covers an empty buffer, sizes below a 4096-byte page, exactly one page and one byte more,
    // where the data needs a second page.
    for (DWORD size : {0u, 1u, 87u, 4096u, 4097u})
    {
        SCOPED_TRACE(size);
        GuardedBuffer buffer(size);
        EXPECT_EQ(buffer.Data() + size, buffer.GuardPage());
        EXPECT_EQ(ProtectionAt(buffer.GuardPage()), static_cast<DWORD>(PAGE_NOACCESS));
        // An empty buffer's Data() is already the guard page, so touching it would fault.
        if (size != 0)
        {
            EXPECT_EQ(ProtectionAt(buffer.Data()), static_cast<DWORD>(PAGE_READWRITE));
            buffer.Data()[size - 1] = 0x5A;   // the last byte is writable
            // Fresh memory reads as zero; only with size 1 is the first byte also the one just
            // written.
            EXPECT_EQ(buffer.Data()[0], size == 1 ? 0x5A : 0);
        }
    }
}

TEST(GuardedBuffer, MoveHandsOverTheMemory) {
    GuardedBuffer a(16);
    BYTE *data = a.Data();
    GuardedBuffer b(std::move(a));
    EXPECT_EQ(b.Data(), data);
    EXPECT_EQ(a.Data(), nullptr);
    // Assigns to the emptied object, which must take the memory back along with its size.
    a = std::move(b);
    EXPECT_EQ(a.Data(), data);
    EXPECT_EQ(a.Size(), 16u);
}

TEST(GuardedFormat, DescribesItsBlockAsRgb24VideoInfo) {
    // The second argument sets biSize alone; the block stays 88 bytes long.
    GuardedFormat block(sizeof(VIDEOINFOHEADER), 4096);
    const AM_MEDIA_TYPE mt = block.MediaType();
    EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
    EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(mt.formattype, FORMAT_VideoInfo);
    ASSERT_EQ(mt.cbFormat, sizeof(VIDEOINFOHEADER));
    EXPECT_EQ(ProtectionAt(mt.pbFormat + mt.cbFormat), static_cast<DWORD>(PAGE_NOACCESS));
    const auto *vih = reinterpret_cast<const VIDEOINFOHEADER *>(mt.pbFormat);
    EXPECT_EQ(vih->bmiHeader.biSize, 4096u);
    EXPECT_EQ(vih->bmiHeader.biBitCount, 24);
}

} // namespace
