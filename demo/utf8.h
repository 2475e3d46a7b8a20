// The demo keeps every name and message as UTF-8 and converts to UTF-16 only where a name reaches
// the system, so a file or folder named in any script survives the trip (the ANSI code page keeps
// only its own few).
#pragma once

#include <string>

std::wstring WideFromUtf8(const std::string &text);
std::string Utf8FromWide(const std::wstring &text);
