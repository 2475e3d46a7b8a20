// A real video file at the head of the demo's graph: the platform's File Source (Async) reads it,
// and the graph inserts the parser and decoder that connect it to the callback filter's RGB input.
#pragma once

#include <dshow.h>

#include <string>

// Adds the file's source (path in UTF-8) to the graph and connects it, through whatever the graph
// picks, to pInput. On failure *pWhy says why in words (no such file, a folder, unreadable, no video
// the platform can decode to RGB), without the file's name.
HRESULT ConnectFileSource(IGraphBuilder *pGraph, const std::string &path, IPin *pInput, std::string *pWhy);
