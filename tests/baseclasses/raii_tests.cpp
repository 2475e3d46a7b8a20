#include "baseclasses/comptr.h"
#include "baseclasses/mediatype.h"
#include "baseclasses/unknown.h"

#include <gtest/gtest.h>

TEST(MediaType, CopyIsDeepAndSurvivesSelfAssignment) {
    CMediaType a(&MEDIATYPE_Video);
    ASSERT_TRUE(a.SetFormat(reinterpret_cast<const BYTE *>("abcd"), 4));
    CMediaType b(a);
    ASSERT_NE(a.Format(), b.Format());
    EXPECT_TRUE(a == b);
    b = b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

// A pin whose type copy fails must keep a type it can stream with, not an empty one.
TEST(MediaType, FailedCopyKeepsWhatWasHeld) {
    CMediaType held(&MEDIATYPE_Video);
    ASSERT_TRUE(held.SetFormat(reinterpret_cast<const BYTE *>("abcd"), 4));
    const CMediaType before(held);
    AM_MEDIA_TYPE huge = before;   // a format block no allocator can copy
    huge.subtype = MEDIASUBTYPE_RGB32;
    huge.cbFormat = 0xFFFFFFF0;
    EXPECT_EQ(held.Set(huge), E_OUTOFMEMORY);
    EXPECT_TRUE(held == before);
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}
