#include "baseclasses/comptr.h"
#include "baseclasses/critsec.h"
#include "baseclasses/mediatype.h"
#include "baseclasses/unknown.h"
#include "harness/import_patch.h"

#include <gtest/gtest.h>

#include <thread>

TEST(MediaType, CopyIsDeepAndSurvivesSelfAssignment) {
    CMediaType a(&MEDIATYPE_Video);
    ASSERT_TRUE(a.SetFormat(reinterpret_cast<const BYTE *>("abcd"), 4));
    CMediaType b(a);
    ASSERT_NE(a.Format(), b.Format());
    EXPECT_TRUE(a == b);
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wself-assign-overloaded"   // the self-assignment is the case
#endif
    b = b;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    EXPECT_TRUE(a == b);
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

// A pin whose type copy fails must keep a type it can stream with, not an empty one.
void *WINAPI NoTaskMemory(SIZE_T)
{
    return nullptr;
}

TEST(MediaType, FailedCopyKeepsWhatWasHeld) {
    CMediaType held(&MEDIATYPE_Video);
    ASSERT_TRUE(held.SetFormat(reinterpret_cast<const BYTE *>("abcd"), 4));
    const CMediaType before(held);
    AM_MEDIA_TYPE other = before;
    other.subtype = MEDIASUBTYPE_RGB32;
    {
        // The copy's format block cannot be allocated. (A block too large to allocate would not do:
        // a 64-bit process can allocate 4 GB.)
        const ImportPatch noMemory("ole32.dll", "CoTaskMemAlloc", reinterpret_cast<void *>(&NoTaskMemory));
        ASSERT_TRUE(noMemory.Applied());
        EXPECT_EQ(held.Set(other), E_OUTOFMEMORY);
    }
    EXPECT_TRUE(held == before);
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

// The lock's own record of its holder, which the assertion of a pin's lock reads: the holding thread
// sees itself until its outermost Unlock, any other thread never does.
TEST(CritSec, RecordsItsHolderThroughNestingAndForNoOtherThread) {
    CCritSec lock;
    const auto heldElsewhere = [&lock] {
        bool bHeld = true;
        std::thread other([&] { bHeld = lock.IsHeldByThisThread(); });
        other.join();
        return bHeld;
    };
    EXPECT_FALSE(lock.IsHeldByThisThread());
    lock.Lock();
    EXPECT_TRUE(lock.IsHeldByThisThread());
    EXPECT_FALSE(heldElsewhere());
    ASSERT_TRUE(lock.TryLock());   // re-entrant
    lock.Unlock();
    EXPECT_TRUE(lock.IsHeldByThisThread());
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeldByThisThread());
    {
        CAutoTryLock tried(&lock);
        ASSERT_TRUE(tried.Owns());
        EXPECT_TRUE(lock.IsHeldByThisThread());
    }
    EXPECT_FALSE(lock.IsHeldByThisThread());
}
