// The program's fixed web pages and its installed manual, opened with the desktop's default
// handler for the Help menu and the About box.
#pragma once

#include <string>

namespace files {

// "site", "manual-online", "donate" or "manual"; fails with "unknown link" for anything else.
void open_link(const std::string& which);

}  // namespace files
