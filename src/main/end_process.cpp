#include "main/end_process.h"

#include <cstdio>
#include <cstdlib>

namespace host {

void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace host
