// Paths as the user's shell names them: under Wine the host's own path (a Linux user pastes
// "/home/me/frames/frame_*.bmp", not "Z:\home\me\frames\frame_*.bmp"); on Windows the path itself.
#pragma once

#include <string>

// The host path of `name` (a file name, or a pattern such as "frame_*.bmp") inside the folder, all
// in UTF-8.
std::string HostPathOf(const std::string &folder, const std::string &name);
