/*
 * Builds the test graphs and takes them down again. The build methods create the filters first and
 * check them together before any is used, then either chain them or, for AddInPlace, add them
 * unconnected and look up the middle filter's pins. Frames go in through PushAndWait once the
 * graph runs. TearDown ends with a global object count, so everything the fixture holds must be
 * released before it.
 */
#include "tests/baseclasses/graph_fixture.h"

void GraphFixture::TearDown()
{
    // The pin pointers keep the filter alive, so they have to go before the count as well.
    filterIn = nullptr;
    filterOut = nullptr;
    graph.Release();
    source = nullptr;
    filter = nullptr;
    sink = nullptr;
    EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
}

HRESULT GraphFixture::BuildSourceSink(const CMediaType &mt, const PushSourceOptions &sourceOptions,
                                      const RecordingSinkOptions &sinkOptions)
{
    RETURN_IF_FAILED(graph.Created());
    source = CreatePushSource(mt, sourceOptions);
    sink = CreateRecordingSink(sinkOptions);
    RETURN_HR_IF(E_OUTOFMEMORY, !source || !sink);
    return graph.Chain({source.Get(), sink.Get()});
}

HRESULT GraphFixture::BuildInPlace(const CMediaType &mt, const PushSourceOptions &sourceOptions,
                                   const RecordingSinkOptions &sinkOptions, bool bModifiesData)
{
    RETURN_IF_FAILED(graph.Created());
    source = CreatePushSource(mt, sourceOptions);
    filter = CreateTestInPlaceFilter(bModifiesData);
    sink = CreateRecordingSink(sinkOptions);
    RETURN_HR_IF(E_OUTOFMEMORY, !source || !filter || !sink);
    return graph.Chain({source.Get(), filter.Get(), sink.Get()});
}

HRESULT GraphFixture::AddInPlace(const CMediaType &mt, const PushSourceOptions &sourceOptions,
                                 const RecordingSinkOptions &sinkOptions)
{
    RETURN_IF_FAILED(graph.Created());
    source = CreatePushSource(mt, sourceOptions);
    filter = CreateTestInPlaceFilter();
    sink = CreateRecordingSink(sinkOptions);
    RETURN_HR_IF(E_OUTOFMEMORY, !source || !filter || !sink);
    RETURN_IF_FAILED(graph.Add(source.Get(), L"source"));
    RETURN_IF_FAILED(graph.Add(filter.Get(), L"filter"));
    RETURN_IF_FAILED(graph.Add(sink.Get(), L"sink"));
    filterIn = FindPinOf(filter.Get(), PINDIR_INPUT, false);
    filterOut = FindPinOf(filter.Get(), PINDIR_OUTPUT, false);
    // Both pins were just looked up as unconnected; a missing one means that the filter did not
    // create its pins.
    RETURN_HR_IF(E_UNEXPECTED, !filterIn || !filterOut);
    return S_OK;
}

::testing::AssertionResult GraphFixture::PushAndWait(const std::vector<PushFrame> &frames)
{
    for (const PushFrame &frame : frames)
        source->Push(frame);
    // Idle means that the source's deliveries have returned, not that the sink has recorded them.
    // Tests that read samples also wait on the sink.
    if (!source->WaitUntilIdle())
        return ::testing::AssertionFailure() << "the source did not hand its frames downstream";
    return ::testing::AssertionSuccess();
}

PushFrame VideoFrame(BYTE fill)
{
    return PushFrame::Filled(VideoImageBytes({}), fill);
}
