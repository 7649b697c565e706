// What the application's run loop reports to the host.
#pragma once

#include <string>
#include <vector>

namespace host {

struct RunEvent {
  enum class Kind { ready, open_files, exit };
  Kind kind;
  std::vector<std::string> urls;  // open_files: what the system asked to open, in its order
};

}  // namespace host
