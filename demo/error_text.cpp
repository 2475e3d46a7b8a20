/*
 * Looks up the system's sentence for a code and falls back to the bare number when there is none,
 * so that a message always has something to show.
 */
#include "demo/error_text.h"

#include "demo/utf8.h"

#include <cstdio>

namespace
{
// Empty when the system has no text for the code (DirectShow's own codes, under Wine).
std::string SystemText(DWORD code)
{
    wchar_t text[256] = {};
    // No arguments are passed for placeholders such as %1, so they must be left alone. On failure
    // the length is 0 and the message becomes empty, which the callers test for.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, text, ARRAYSIZE(text), nullptr);
    std::string message = Utf8FromWide(std::wstring(text, length));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}
}   // namespace

std::string SystemMessage(DWORD error)
{
    const std::string message = SystemText(error);
    return message.empty() ? "error " + std::to_string(error) : message;
}

std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string ErrorText(HRESULT hr)
{
    const std::string message = SystemText(static_cast<DWORD>(hr));
    return message.empty() ? Hex(hr) : message + " (" + Hex(hr) + ")";
}
