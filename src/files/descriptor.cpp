/*
 * Closes the old descriptor, except when given that same one again.
 */
#include "files/descriptor.h"

#include <unistd.h>

namespace files {

void Descriptor::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

}  // namespace files
