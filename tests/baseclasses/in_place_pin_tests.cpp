// The in-place transform's pins in Wine's filter graph: seeking and position passed upstream, the
// types offered, and full types refused at either pin.
#include "tests/baseclasses/in_place_graph.h"

#include <control.h>

namespace
{
// Acts as a downstream peer would: it asks the filter's output pin for seeking and position and
// then looks in the source's probe for the calls. The duration of 50000000 units of 100
// nanoseconds must come back as 5.0 seconds through IMediaPosition.
TEST_F(InPlaceGraph, OutputPinPassesSeekingAndPositionUpstream) {
    PushSourceOptions options;
    options.rtDuration = 50000000;
    ASSERT_EQ(BuildInPlace(MakeVideoType(), options), S_OK);
    ComPtr<IPin> output = FindPinOf(filter.Get(), PINDIR_OUTPUT, false);
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()), S_OK);
    ComPtr<IMediaPosition> position;
    ASSERT_EQ(output->QueryInterface(IID_IMediaPosition, position.PutVoid()), S_OK);

    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 50000000);
    // Current and stop position differ from each other and from the duration, so swapped or
    // dropped arguments would show in the record.
    LONGLONG current = 20000000;
    LONGLONG stop = 40000000;
    EXPECT_EQ(seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                    AM_SEEKING_AbsolutePositioning),
              S_OK);
    REFTIME seconds = 0;
    EXPECT_EQ(position->get_Duration(&seconds), S_OK);
    EXPECT_EQ(seconds, 5.0);
    EXPECT_EQ(position->put_Rate(1.5), S_OK);

    const CSeekingProbe::Record record = source->Pin()->Seeking().Recorded();
    // One SetPositions call downstream must be exactly one upstream, neither repeated nor split
    // for its two positions.
    EXPECT_EQ(record.cSetPositions, 1);
    EXPECT_EQ(record.rtCurrent, 20000000);
    EXPECT_EQ(record.rtStop, 40000000);
    EXPECT_EQ(record.dRate, 1.5);

    // One object: the interfaces lead back to the pin.
    ComPtr<IUnknown> fromSeeking;
    ComPtr<IUnknown> fromPin;
    ASSERT_EQ(seeking->QueryInterface(IID_IUnknown, fromSeeking.PutVoid()), S_OK);
    ASSERT_EQ(output->QueryInterface(IID_IUnknown, fromPin.PutVoid()), S_OK);
    // Both queries for IUnknown must give one pointer, as COM demands of a single object, even if
    // a separate helper implements seeking.
    EXPECT_EQ(fromSeeking.Get(), fromPin.Get());
    ComPtr<IPin> back;
    EXPECT_EQ(position->QueryInterface(IID_IPin, back.PutVoid()), S_OK);
}

// The pin hands out IMediaSeeking even without a connection; only the call that needs an upstream
// peer fails.
TEST_F(InPlaceGraph, SeekingWithoutUpstreamSaysNotConnected) {
    filter = CreateTestInPlaceFilter();
    ASSERT_TRUE(filter);
    ComPtr<IPin> output = FindPinOf(filter.Get(), PINDIR_OUTPUT, false);
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()), S_OK);
    LONGLONG duration = -1;
    EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED);
}

TEST_F(InPlaceGraph, PinsOfferThePeerTypesAndTheFilterProposesNone) {
    VideoShape proposal;
    // Gives the sink a type of its own, so an offered type reveals whether it came from upstream
    // or downstream.
    proposal.width = 64;
    RecordingSinkOptions sinkOptions;
    sinkOptions.proposals = {MakeVideoType(proposal)};
    ASSERT_EQ(AddInPlace(MakeVideoType(), {}, sinkOptions), S_OK);
    ComPtr<IEnumMediaTypes> types;
    EXPECT_EQ(filterOut->EnumMediaTypes(types.Put()), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(filterIn->EnumMediaTypes(types.Put()), VFW_E_NOT_CONNECTED);
    const CMediaType mt = MakeVideoType();
    // The input connects first; until then the output takes no type.
    EXPECT_EQ(graph.ConnectPins(filterOut.Get(), sink->InputPin(), &mt), VFW_E_TYPE_NOT_ACCEPTED);

    ASSERT_EQ(graph.Connect(source.Get(), filter.Get()), S_OK);
    // Each pin offers the types of the peer on the filter's other side: the output now repeats the
    // source's type, and the input later repeats the sink's.
    ASSERT_EQ(filterOut->EnumMediaTypes(types.Put()), S_OK);
    AM_MEDIA_TYPE *pRaw = nullptr;
    ASSERT_EQ(types->Next(1, &pRaw, nullptr), S_OK);
    MediaTypePtr offered(pRaw);
    EXPECT_TRUE(CMediaType(*offered) == MakeVideoType());

    ASSERT_EQ(graph.Connect(filter.Get(), sink.Get()), S_OK);
    ASSERT_EQ(filterIn->EnumMediaTypes(types.Put()), S_OK);
    ASSERT_EQ(types->Next(1, &pRaw, nullptr), S_OK);
    // Frees the first type and takes over the second, since the caller owns what Next returns.
    offered.reset(pRaw);
    EXPECT_TRUE(CMediaType(*offered) == MakeVideoType(proposal));
    CMediaType proposed;
    // The filter has no types of its own to list, so even index 0 is an error.
    EXPECT_EQ(filter->GetMediaType(0, &proposed), E_UNEXPECTED);
}

// Full types the filter's pins refuse, through the graph's ConnectDirect: the transform check's
// E_FAIL and the downstream pin's S_FALSE both come back as VFW_E_TYPE_NOT_ACCEPTED.
TEST_F(InPlaceGraph, RefusedFullTypesAreNotAcceptedAtEitherPin) {
    PushSourceOptions anyType;
    // Lets the source agree to both types, so that a refusal comes from the filter or the sink
    // behind it.
    anyType.bAcceptAnyType = true;
    RecordingSinkOptions sinkOptions;
    const CMediaType original = MakeVideoType();
    sinkOptions.accept = [original](const CMediaType &mt) { return mt == original ? S_OK : S_FALSE; };
    ASSERT_EQ(AddInPlace(original, anyType, sinkOptions), S_OK);
    ASSERT_EQ(graph.ConnectPins(source->OutputPin(), filterIn.Get(), &original), S_OK);

    VideoShape wider;
    wider.width = 64;
    const CMediaType other = MakeVideoType(wider);
    // The output may only take the type its input is connected with, so the wider one fails here.
    EXPECT_EQ(graph.ConnectPins(filterOut.Get(), sink->InputPin(), &other), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(filterOut->QueryAccept(&other), S_FALSE);
    ASSERT_EQ(graph.ConnectPins(filterOut.Get(), sink->InputPin(), &original), S_OK);

    // The filter's output stays connected while its input is freed, so the next attempt also
    // depends on the sink.
    ASSERT_EQ(graph.Builder()->Disconnect(source->OutputPin()), S_OK);
    ASSERT_EQ(graph.Builder()->Disconnect(filterIn.Get()), S_OK);
    // The sink accepts nothing but the original type, and its refusal must reach the connection at
    // the input.
    EXPECT_EQ(graph.ConnectPins(source->OutputPin(), filterIn.Get(), &other), VFW_E_TYPE_NOT_ACCEPTED);
    ComPtr<IPin> peer;
    // After the refusal both ends must report that they are unconnected, or a later attempt would
    // find a pin still taken.
    EXPECT_EQ(filterIn->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(source->OutputPin()->ConnectedTo(peer.Put()), VFW_E_NOT_CONNECTED);
}
}   // namespace
