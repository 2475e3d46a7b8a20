#include "tests/support/box_recorder.h"

BoxRecorder *BoxRecorder::s_pActive = nullptr;

BoxRecorder::BoxRecorder()
{
    s_pActive = this;
    m_pfnPrevious = SetMessageBoxFn(Record);
}

BoxRecorder::~BoxRecorder()
{
    SetMessageBoxFn(m_pfnPrevious);
    s_pActive = nullptr;
}

std::vector<BoxCall> BoxRecorder::Boxes() const
{
    std::lock_guard lock(m_lock);
    return m_boxes;
}

int WINAPI BoxRecorder::Record(HWND hwnd, LPCSTR pszText, LPCSTR pszCaption, UINT uType)
{
    BoxRecorder *pRecorder = s_pActive;
    std::lock_guard lock(pRecorder->m_lock);
    pRecorder->m_boxes.push_back({pszText != nullptr ? pszText : "<null>",
                                  pszCaption != nullptr ? pszCaption : "<null>", uType, hwnd != nullptr});
    return IDOK;
}
