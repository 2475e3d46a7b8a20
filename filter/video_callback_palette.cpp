// The palettes of CVideoCallbackFilter: the input's, read from the input connection's type, and the
// one offered downstream, which a client sets and which is then applied to the output type and the
// filters below. Client threads; the application may stop and restart the graph, and shows its
// message boxes on the calling thread, so it holds no lock of the filter meanwhile.
#include "video_callback_filter.h"

#include "baseclasses/message_box.h"
#include "filter/palette_format.h"

#include <algorithm>
#include <iterator>

DWORD CVideoCallbackFilter::ReadInputPalette(RGBQUAD *pEntries, DWORD cMax)
{
    CMediaType mt;
    if (m_wInputBitCount != 8 || FAILED(ConnectionTypeOf(PINDIR_INPUT, &mt)))
        return 0;
    return ReadVideoPalette(mt, pEntries, cMax);
}

void CVideoCallbackFilter::SetOutputPalette(const RGBQUAD *pEntries, DWORD cEntries)
{
    cEntries = std::min<DWORD>(cEntries, std::size(m_OutputPalette));
    {
        CAutoLock lock(&m_csPalette);
        std::copy_n(pEntries, cEntries, m_OutputPalette);
        std::fill(m_OutputPalette + cEntries, std::end(m_OutputPalette), RGBQUAD{});
    }
    // A palette set while the output is unconnected waits for a later one: a connection does not
    // apply it.
    CBasePin *pOutput = GetPin(1);
    if (pOutput != nullptr && pOutput->IsConnected())
        ApplyOutputPalette();
}

void CVideoCallbackFilter::GetOutputPalette(RGBQUAD *pEntries, DWORD cEntries)
{
    CAutoLock lock(&m_csPalette);
    std::copy_n(m_OutputPalette, std::min<DWORD>(cEntries, std::size(m_OutputPalette)), pEntries);
}

HRESULT CVideoCallbackFilter::SetOutputConnectionType(CBasePin *pOutput, const CMediaType &mt)
{
    // The pin frees its old type: under the filter lock, as every other reader and writer of it.
    CAutoLock lock(&m_csFilter);
    return pOutput->SetMediaType(&mt);
}

void CVideoCallbackFilter::ApplyOutputPalette()
{
    CMediaType saveType;
    ConnectionTypeOf(PINDIR_INPUT, &saveType);   // stays empty without an input connection
    CBasePin *pOutput = GetPin(1);
    if (pOutput == nullptr || !pOutput->IsConnected())
        return;
    RGBQUAD palette[256];
    GetOutputPalette(palette, std::size(palette));
    CMediaType newType;
    HRESULT hr = newType.Set(saveType);
    // A block too short for the 256 entries is refused as a type downstream refuses it.
    if (SUCCEEDED(hr))
        hr = WriteVideoPalette(newType, palette);
    // The pin passes the type to SetMediaType for the output, which refuses one that is not the
    // input's own type (for 8 bits the compared part holds the palette entries in use).
    if (SUCCEEDED(hr))
        hr = SetOutputConnectionType(pOutput, newType);
    if (FAILED(hr))
    {
        // Paused or running, the pin and the filter keep the new type and nothing is said.
        if (IsStopped())
        {
            SetOutputConnectionType(pOutput, saveType);
            ShowMessageBox(nullptr, "The down stream filter refused the change.", "Fail",
                           MB_OK | MB_TASKMODAL);
        }
        return;
    }
    ComPtr<IGraphBuilder> graph;
    if (IFilterGraph *pGraph = Graph())
        pGraph->QueryInterface(IID_IGraphBuilder, graph.PutVoid());
    // Without a graph the reconnection fails with E_POINTER, and says so like any other failure.
    if (FAILED(m_Common.ReconnectDownstream(graph.Get(), pOutput, &newType)))
    {
        ShowMessageBox(nullptr, "The requested change has failed", "Error", MB_OK | MB_TASKMODAL);
        SetOutputConnectionType(pOutput, saveType);
    }
}
