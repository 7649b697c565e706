// The ALSA sequencer as a source of inputs: one client with one input port, subscribed to every
// readable port and to the system's port announcements, so that devices plugged in later are
// heard too.
#pragma once

#include <alsa/asoundlib.h>

#include <memory>

#include "midi/input_set.h"
#include "midi/reader_thread.h"
#include "midi/sequencer_events.h"

namespace midi {

class SequencerReader {
 public:
  // Throws std::runtime_error with the system's reason when the sequencer cannot be opened.
  explicit SequencerReader(InputSet& inputs);
  ~SequencerReader();

 private:
  void follow(int client, int port);
  void read_events();

  InputSet& inputs_;
  std::unique_ptr<snd_seq_t, decltype(&snd_seq_close)> sequencer_;
  int own_client_ = -1;
  int own_port_ = -1;
  EventDecoder decoder_;
  std::unique_ptr<ReaderThread> reader_;
};

}  // namespace midi
