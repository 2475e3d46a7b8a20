/*
 * Answers IMediaSeeking from an embedded object, which writes each conversion's arguments back
 * into the graph and replies with the values preset there, so a test configures first and inspects
 * afterwards.
 */
#include "tests/filter/fake_graph.h"

bool CFakeGraph::AskedForFrames() const
{
    return m_pTargetFormat != nullptr && IsEqualGUID(*m_pTargetFormat, TIME_FORMAT_FRAME) &&
           m_pSourceFormat != nullptr && IsEqualGUID(*m_pSourceFormat, TIME_FORMAT_MEDIA_TIME);
}

STDMETHODIMP CFakeGraph::QueryInterface(REFIID riid, void **ppv)
{
    if (ppv != nullptr && m_bSeeking && IsEqualIID(riid, IID_IMediaSeeking))
        return GetInterface(static_cast<IMediaSeeking *>(&m_seeking), ppv);
    return COwnedComObject<IFilterGraph>::QueryInterface(riid, ppv);
}

STDMETHODIMP CFakeGraph::CSeeking::ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat,
                                                     LONGLONG Source, const GUID *pSourceFormat)
{
    // The GUID pointers are stored, not the GUIDs, so they must still be valid when AskedForFrames
    // dereferences them.
    m_pGraph->m_pTargetFormat = pTargetFormat;
    m_pGraph->m_pSourceFormat = pSourceFormat;
    m_pGraph->m_llSource = Source;
    if (m_pGraph->m_bWritesTarget && pTarget != nullptr)
        *pTarget = m_pGraph->m_llConverted;
    return m_pGraph->m_hrConvert;
}
