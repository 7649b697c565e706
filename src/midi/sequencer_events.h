// What the ALSA sequencer's events mean for the page's MIDI inputs: the bytes of a channel or
// system message, and the ports that appear and go.
#pragma once

#include <alsa/asoundlib.h>

#include <memory>
#include <optional>
#include <string>

#include "midi/midi_stream.h"

namespace midi {

// Turns events back into MIDI bytes, always with their status byte.
class EventDecoder {
 public:
  EventDecoder();
  // The event's bytes; none for system-exclusive data and for events that carry no message.
  std::optional<Message> bytes(const snd_seq_event_t& event);

 private:
  std::unique_ptr<snd_midi_event_t, decltype(&snd_midi_event_free)> decoder_;
};

struct PortChange {
  bool started;  // else the port (or its whole client) went away
  int client;
  int port;  // -1 when the whole client went
};

// The port announcement an event of the system announce port makes, if it is one.
std::optional<PortChange> port_change(const snd_seq_event_t& event);

// Ports the page hears: those others can read from and subscribe to, of clients other than the
// system's and our own.
bool is_input_port(unsigned capability, int client, int own_client);

// The page's id of a sequencer port.
std::string port_id(int client, int port);

}  // namespace midi
