/*
 * Turns bytes from a FIFO into MIDI messages for the InputSet. The reader thread calls read_bytes
 * when the descriptor has data, and parser_ keeps an unfinished message from one call to the next.
 */
#include "midi/fifo_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace midi {

// Opened for reading and writing, so the FIFO never reports an end when a writer closes it.
FifoReader::FifoReader(const std::filesystem::path& fifo, InputSet& inputs)
    : inputs_(inputs), fd_(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
  if (!fd_.valid()) throw std::runtime_error(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
    throw std::runtime_error(fifo.string() + " is not a FIFO");
  }
  // Added before the thread starts, so the input is known before its first message.
  inputs_.add({TEST_INPUT_ID, "Test MIDI input"});
  reader_ = std::make_unique<ReaderThread>(std::vector<pollfd>{{fd_.get(), POLLIN, 0}},
                                           [this] { read_bytes(); });
}

// Stops the reader while fd_ and parser_, which its thread uses, still exist.
FifoReader::~FifoReader() { reader_.reset(); }

void FifoReader::read_bytes() {
  std::uint8_t buffer[512];
  for (;;) {
    const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
    // The non-blocking read fails once the FIFO is drained, which ends the loop.
    if (got <= 0) return;
    parser_.feed({buffer, static_cast<std::size_t>(got)},
                 [this](const Message& message) { inputs_.deliver(TEST_INPUT_ID, message); });
  }
}

}  // namespace midi
