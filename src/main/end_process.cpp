/*
 * Does by hand the flushing and cleanup that std::_Exit skips, then exits.
 */
#include "main/end_process.h"

#include <cstdio>
#include <cstdlib>

#include "files/temporary_files.h"

namespace program {

void end_process(int status) {
  std::fflush(nullptr);
  files::remove_temporaries_for_exit();
  std::_Exit(status);
}

}  // namespace program
