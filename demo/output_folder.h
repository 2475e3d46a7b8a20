// The demo's output folder: made when missing, and holding only the current run's pictures (the
// frames and the contact sheet of an earlier run are removed before a run writes its own).
#pragma once

#include <string>

// The full path of the folder (UTF-8, as given), made if needed, or empty when it cannot be made.
std::string PrepareOutputFolder(const std::string &folder);
