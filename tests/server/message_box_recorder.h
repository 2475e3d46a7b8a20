// Records every message box shown on the constructing thread while the object lives, and answers
// it with OK at once, so that code showing a real MessageBoxA can be tested under a display that
// nobody clicks. Single-threaded: use it on the thread that calls the code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct RecordedMessageBox
{
    std::string caption;
    std::string text;
    bool okOnly = false;     // a single OK button
    bool owned = false;      // has an owner window
};

class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    const std::vector<RecordedMessageBox> &Boxes() const { return m_boxes; }

private:
    static LRESULT CALLBACK CbtProc(int nCode, WPARAM wParam, LPARAM lParam);

    static thread_local MessageBoxRecorder *t_pActive;
    HHOOK m_hHook = nullptr;
    std::vector<RecordedMessageBox> m_boxes;
};
