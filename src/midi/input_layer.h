// The MIDI inputs the page hears, since the web view has no MIDI of its own: every readable port
// of the ALSA sequencer, followed as ports come and go, and, for tests, raw MIDI bytes from a
// FIFO named by SONAVELL_TEST_MIDI_INPUT as one more input, "Test MIDI input". Nothing is ever
// sent to a device.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/input_set.h"

namespace midi {

class SequencerReader;
class FifoReader;

class InputLayer {
 public:
  // Throws std::runtime_error with the user's message when neither the sequencer nor the test
  // input can be opened.
  InputLayer(Listener listener, const std::optional<std::filesystem::path>& test_input);
  ~InputLayer();

  std::vector<Input> inputs() const;

 private:
  std::unique_ptr<InputSet> set_;
  std::unique_ptr<SequencerReader> sequencer_;
  std::unique_ptr<FifoReader> test_input_;
};

// "MIDI is unavailable: the ALSA sequencer could not be opened (" + reason + ")".
std::string unavailable_message(const std::string& reason);

}  // namespace midi
