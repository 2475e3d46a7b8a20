// The receive lock's record of its holder, which code under it reads to know that it must not wait
// for the filter lock: set on the thread that holds the lock, on no thread once it is left.
#include "tests/baseclasses/graph_fixture.h"

namespace
{
class ReceiveLockRecord : public GraphFixture
{
};
}   // namespace

TEST_F(ReceiveLockRecord, NamesTheHolderOnlyWhileTheLockIsHeld) {
    ASSERT_EQ(BuildInPlace(MakeVideoType()), S_OK);
    EXPECT_EQ(filter->ReceivingThreadNow(), 0u);
    ASSERT_EQ(graph.Run(), S_OK);
    ASSERT_TRUE(PushAndWait({VideoFrame(1), VideoFrame(2)}));
    ASSERT_EQ(graph.Pause(), S_OK);
    ASSERT_EQ(graph.Stop(), S_OK);

    EXPECT_EQ(filter->TransformsRecordedAsReceiving(), 2);   // the streaming thread, each sample
    ASSERT_EQ(filter->StartCalls().size(), 1u);
    EXPECT_TRUE(filter->StartCalls()[0].bReceivingHere);
    ASSERT_EQ(filter->StopCalls().size(), 1u);
    EXPECT_TRUE(filter->StopCalls()[0].bReceivingHere);
    EXPECT_EQ(filter->ReceivingThreadNow(), 0u);
}
