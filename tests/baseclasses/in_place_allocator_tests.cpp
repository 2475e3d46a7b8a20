// The in-place transform's allocators in Wine's filter graph: one allocator shared along the chain,
// or a copy into downstream buffers with all the sample's properties.
#include "tests/baseclasses/in_place_graph.h"
#include "tests/support/case_name.h"

#include <ostream>

namespace
{
// One row of the allocator test: three inputs that decide the negotiation, and its expected
// outcome. They travel from kAllocatorCases through GetParam into the source, sink and filter
// options given to BuildInPlace.
struct AllocatorCase
{
    const char *name;
    BOOL bSourceReadOnly;
    bool bFilterWrites;
    bool bSinkOwnAllocator;
    // True in the rows where the sink brings no allocator of its own and the filter does not write
    // into buffers the source marks read-only.
    bool bShared;
};

// Googletest finds this by argument-dependent lookup and prints the row's name on failure instead
// of its raw bytes.
void PrintTo(const AllocatorCase &row, std::ostream *os)
{
    *os << row.name;
}

const AllocatorCase kAllocatorCases[] = {
    {"AllAgree", FALSE, true, false, true},
    {"SinkInsistsOnItsOwn", FALSE, true, true, false},
    {"ReadOnlyUpstreamWrittenByFilter", TRUE, true, false, false},
    {"ReadOnlyUpstreamOnlyRead", TRUE, false, false, true},
    {"ReadOnlyUpstreamAndSinksOwn", TRUE, false, true, false},
};

class InPlaceAllocators : public GraphFixture, public testing::WithParamInterface<AllocatorCase>
{
};

TEST_P(InPlaceAllocators, SharesOneAllocatorOrCopiesWithAllProperties) {
    const AllocatorCase &row = GetParam();
    PushSourceOptions sourceOptions;
    sourceOptions.bReadOnly = row.bSourceReadOnly;
    RecordingSinkOptions sinkOptions;
    sinkOptions.bOwnAllocator = row.bSinkOwnAllocator;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), sourceOptions, sinkOptions, row.bFilterWrites), S_OK);
    EXPECT_EQ(source->Allocator().Get() == sink->Allocator().Get(), row.bShared);
    // ReadOnlyUpstreamOnlyRead alone expects true here: a copy lands in downstream buffers, which
    // are not read-only.
    EXPECT_EQ(sink->ReadOnly(), row.bShared && row.bSourceReadOnly);

    VideoShape topDown;
    // The negated height makes a type unequal to the connected one, while the image keeps its byte
    // count.
    topDown.height = -topDown.height;
    const CMediaType attached = MakeVideoType(topDown);
    PushFrame marked = VideoFrame(40);
    marked.Timed(100, 200).WithType(attached);
    marked.bDiscontinuity = true;
    marked.bSyncPoint = false;
    marked.bPreroll = true;
    ASSERT_EQ(graph.Run(), S_OK);
    // The plain frame behind the marked one shows that no time, type or flag carries over to the
    // next sample.
    ASSERT_TRUE(PushAndWait({VideoFrame(30), marked, VideoFrame(50)}));
    ASSERT_TRUE(sink->WaitForSamples(3));

    const auto samples = sink->Samples();
    const auto filled = source->FilledBuffers();
    ASSERT_EQ(samples.size(), 3u);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Equal addresses mean the sink received the very buffer the source filled; a copied
        // sample must arrive in a different one.
        EXPECT_EQ(samples[i].pBuffer == filled[i], row.bShared);
        EXPECT_EQ(samples[i].bytes.size(), VideoImageBytes({}));
    }
    // The frame's bytes count up from 30 and Transform inverts the first alone, so 30 becomes 225
    // and the second byte stays 31.
    EXPECT_EQ(samples[0].bytes[0], row.bFilterWrites ? Inverted(30) : 30);
    EXPECT_EQ(samples[0].bytes[1], 31);
    EXPECT_EQ(samples[1].hrTime, S_OK);
    EXPECT_EQ(samples[1].rtStart, 100);
    EXPECT_EQ(samples[1].rtStop, 200);
    EXPECT_TRUE(samples[1].bDiscontinuity);
    EXPECT_FALSE(samples[1].bSyncPoint);
    EXPECT_TRUE(samples[1].bPreroll);
    ASSERT_TRUE(samples[1].mediaType.has_value());
    EXPECT_TRUE(*samples[1].mediaType == attached);
    EXPECT_FALSE(samples[2].mediaType.has_value());
    EXPECT_EQ(samples[2].hrTime, VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_TRUE(samples[2].bSyncPoint);
}

INSTANTIATE_TEST_SUITE_P(All, InPlaceAllocators, testing::ValuesIn(kAllocatorCases), CaseName<AllocatorCase>);

TEST_F(InPlaceGraph, CopiesIntoDownstreamBuffersLargeEnoughForUpstreamSamples) {
    // Upstream's buffers are larger than the type needs; every byte of them must fit the copy.
    PushSourceOptions big;
    big.cbBuffer = static_cast<long>(VideoImageBytes({})) + 1000;
    RecordingSinkOptions own;
    own.bOwnAllocator = true;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), big, own), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    // The frame fills the whole upstream buffer, including the 1000 bytes beyond the image.
    ASSERT_TRUE(PushAndWait({PushFrame::Filled(static_cast<DWORD>(big.cbBuffer), 9)}));
    EXPECT_EQ(source->DeliverResults(), (std::vector<HRESULT>{S_OK}));
    ASSERT_TRUE(sink->WaitForSamples(1));
    EXPECT_EQ(sink->Samples()[0].bytes.size(), static_cast<size_t>(big.cbBuffer));
    EXPECT_GE(sink->Samples()[0].cbBuffer, big.cbBuffer);
}
}   // namespace
