/*
 * Translates single sequencer events for a reader: notes, controllers and system messages into raw
 * bytes, announcements into a port that came or went. Only the decoder keeps state, and it is
 * reset before each event, so one result never depends on the event before.
 */
#include "midi/sequencer_events.h"

#include <array>
#include <stdexcept>

namespace midi {
namespace {

snd_midi_event_t* new_decoder() {
  snd_midi_event_t* decoder = nullptr;
  if (snd_midi_event_new(256, &decoder) < 0) throw std::runtime_error("no MIDI event decoder");
  // With running status off, a note-on on the first channel comes out as 144 60 100 even right
  // after another one.
  snd_midi_event_no_status(decoder, 1);
  return decoder;
}

}  // namespace

EventDecoder::EventDecoder() : decoder_(new_decoder(), &snd_midi_event_free) {}

std::optional<Message> EventDecoder::bytes(const snd_seq_event_t& event) {
  if (event.type == SND_SEQ_EVENT_SYSEX) return std::nullopt;
  std::array<unsigned char, 16> buffer{};
  snd_midi_event_reset_decode(decoder_.get());
  const long length = snd_midi_event_decode(decoder_.get(), buffer.data(), buffer.size(), &event);
  if (length <= 0) return std::nullopt;
  return Message(buffer.begin(), buffer.begin() + length);
}

std::optional<PortChange> port_change(const snd_seq_event_t& event) {
  switch (event.type) {
    case SND_SEQ_EVENT_PORT_START:
      return PortChange{true, event.data.addr.client, event.data.addr.port};
    case SND_SEQ_EVENT_PORT_EXIT:
      return PortChange{false, event.data.addr.client, event.data.addr.port};
    // This event names no port, so -1 stands for all ports of the client.
    case SND_SEQ_EVENT_CLIENT_EXIT:
      return PortChange{false, event.data.addr.client, -1};
    default:
      return std::nullopt;
  }
}

bool is_input_port(unsigned capability, int client, int own_client) {
  constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  // Both bits must be set: READ alone gives 1, not 33.
  return (capability & readable) == readable && !(capability & SND_SEQ_PORT_CAP_NO_EXPORT) &&
         client != SND_SEQ_CLIENT_SYSTEM && client != own_client;
}

std::string port_id(int client, int port) {
  return "seq:" + std::to_string(client) + ":" + std::to_string(port);
}

}  // namespace midi
