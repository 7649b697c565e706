// Raw MIDI bytes from a FIFO as one more input, "Test MIDI input": the tests' stand-in for a
// controller on machines without a sequencer.
#pragma once

#include <filesystem>
#include <memory>

#include "files/descriptor.h"
#include "midi/input_set.h"
#include "midi/midi_stream.h"
#include "midi/reader_thread.h"

namespace midi {

inline constexpr const char* TEST_INPUT_ID = "test";

class FifoReader {
 public:
  // Throws std::runtime_error with the system's reason when the path is not a readable FIFO.
  FifoReader(const std::filesystem::path& fifo, InputSet& inputs);
  ~FifoReader();

 private:
  void read_bytes();

  InputSet& inputs_;
  files::Descriptor fd_;
  StreamParser parser_;
  std::unique_ptr<ReaderThread> reader_;
};

}  // namespace midi
