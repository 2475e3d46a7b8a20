// Reading what registration left in the registry: single values, and whole subtrees as sorted text
// so that two states compare as strings.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

bool KeyExists(HKEY hRoot, const std::wstring &path);
// A REG_SZ value (nullptr: the default value); nothing when the key or value is missing.
std::optional<std::wstring> ReadString(HKEY hRoot, const std::wstring &path, const wchar_t *pValueName);
// One line per key and per value below path ("key|name|type|data"), sorted; empty when missing.
std::vector<std::wstring> DumpKey(HKEY hRoot, const std::wstring &path);
// "{XXXXXXXX-...}" as StringFromGUID2 writes it.
std::wstring GuidString(REFGUID guid);
