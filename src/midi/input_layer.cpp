/*
 * Builds the input set first and then the readers that report into it.
 */
#include "midi/input_layer.h"

#include <stdexcept>

#include "midi/fifo_reader.h"
#include "midi/sequencer_reader.h"

namespace midi {

std::string unavailable_message(const std::string& reason) {
  return "MIDI is unavailable: the ALSA sequencer could not be opened (" + reason + ")";
}

// The test input stands in for a missing sequencer; without either there is no MIDI.
InputLayer::InputLayer(Listener listener, const std::optional<std::filesystem::path>& test_input)
    : set_(std::make_unique<InputSet>(std::move(listener))) {
  std::string reason;
  try {
    sequencer_ = std::make_unique<SequencerReader>(*set_);
  } catch (const std::runtime_error& error) {
    // The failure is only remembered, because the test input may still serve.
    reason = error.what();
  }
  if (test_input) test_input_ = std::make_unique<FifoReader>(*test_input, *set_);
  if (!sequencer_ && !test_input_) throw std::runtime_error(unavailable_message(reason));
}

// Defined here, where both reader types are complete, as unique_ptr needs. set_ is declared first
// and so destroyed last, after the readers holding references to it.
InputLayer::~InputLayer() = default;

std::vector<Input> InputLayer::inputs() const { return set_->list(); }

}  // namespace midi
