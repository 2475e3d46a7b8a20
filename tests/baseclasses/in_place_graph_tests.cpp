#include "tests/baseclasses/test_in_place_filter.h"
#include "tests/harness/push_source.h"
#include "tests/harness/recording_sink.h"
#include "tests/harness/test_graph.h"
#include "tests/harness/video_type.h"

#include <gtest/gtest.h>

TEST(InPlaceGraph, StreamsSourceThroughFilterToSinkInPlace) {
    {
        CMediaType mt = MakeVideoType();
        auto source = CreatePushSource(mt);
        auto filter = CreateTestInPlaceFilter();
        auto sink = CreateRecordingSink();
        TestGraph graph;
        ASSERT_EQ(graph.Created(), S_OK);
        ASSERT_EQ(graph.Chain({source.Get(), filter.Get(), sink.Get()}), S_OK);
        ASSERT_EQ(graph.Run(), S_OK);
        source->PushFrames(3, 100, 7);
        ASSERT_TRUE(source->WaitUntilIdle());
        ASSERT_TRUE(sink->WaitForSamples(3));
        auto samples = sink->Samples();
        EXPECT_EQ(samples[0].bytes[0], static_cast<BYTE>(~7));
        EXPECT_EQ(samples[0].pBuffer, source->FilledBuffers()[0]);
        EXPECT_EQ(graph.Stop(), S_OK);
    }
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}
