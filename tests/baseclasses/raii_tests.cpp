/*
 * Checks that a copied CMediaType owns a separate format block, keeps its contents through
 * self-assignment and adds nothing to the CBaseObject count.
 */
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
    // An assignment that freed the old block before copying would lose the format here.
    b = b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}
