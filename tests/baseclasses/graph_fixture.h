// The fixture of the graph tests: Wine's filter graph with the test source, an optional in-place
// filter and a sink. TearDown lets all of it go and expects no object of ours left alive.
#pragma once

#include "tests/baseclasses/test_in_place_filter.h"
#include "harness/push_source.h"
#include "harness/recording_sink.h"
#include "harness/test_graph.h"
#include "harness/video_type.h"

#include <gtest/gtest.h>

class GraphFixture : public testing::Test
{
protected:
    void TearDown() override;

    // source -> sink, added to the graph and connected.
    HRESULT BuildSourceSink(const CMediaType &mt, const PushSourceOptions &sourceOptions = {},
                            const RecordingSinkOptions &sinkOptions = {});
    // source -> in-place filter -> sink, added to the graph and connected.
    HRESULT BuildInPlace(const CMediaType &mt, const PushSourceOptions &sourceOptions = {},
                         const RecordingSinkOptions &sinkOptions = {}, bool bModifiesData = true);
    // source, in-place filter and sink added to the graph, unconnected; filterIn and filterOut
    // are the filter's pins.
    HRESULT AddInPlace(const CMediaType &mt, const PushSourceOptions &sourceOptions = {},
                       const RecordingSinkOptions &sinkOptions = {});

    // Pushes the frames, waits until the source has handed them all downstream.
    ::testing::AssertionResult PushAndWait(const std::vector<PushFrame> &frames);

    TestGraph graph;
    ComPtr<CPushSource> source;
    ComPtr<CTestInPlaceFilter> filter;
    ComPtr<CRecordingSink> sink;
    ComPtr<IPin> filterIn;
    ComPtr<IPin> filterOut;
};

// A frame of the default video type's size whose bytes start at fill.
PushFrame VideoFrame(BYTE fill);
