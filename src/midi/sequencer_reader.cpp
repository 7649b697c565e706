/*
 * Subscribes one port of its own to the readable ports and turns what arrives into calls on the
 * input set. The constructor connects to the announcements, walks the ports that exist and starts
 * the thread last. From then on read_events runs on that thread: announcements add or remove
 * inputs, and other events are decoded and delivered under the id of their source port.
 */
#include "midi/sequencer_reader.h"

#include <stdexcept>
#include <vector>

namespace midi {
namespace {

// The library's own complaints go to stderr; a missing sequencer is reported to the page instead.
void quiet(const char*, int, const char*, int, const char*, ...) {}

snd_seq_t* open_sequencer() {
  snd_lib_error_set_handler(quiet);
  snd_seq_t* sequencer = nullptr;
  // Non-blocking, so that read_events can empty the queue and get an error back instead of hanging
  // on the next read.
  const int status = snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
  if (status < 0) throw std::runtime_error(snd_strerror(status));
  return sequencer;
}

void check(int status) {
  if (status < 0) throw std::runtime_error(snd_strerror(status));
}

}  // namespace

SequencerReader::SequencerReader(InputSet& inputs)
    : inputs_(inputs), sequencer_(open_sequencer(), &snd_seq_close) {
  snd_seq_t* seq = sequencer_.get();
  check(snd_seq_set_client_name(seq, "Sonavell"));
  own_client_ = snd_seq_client_id(seq);
  own_port_ = snd_seq_create_simple_port(
      seq, "Sonavell input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  check(own_port_);
  // Connected before the walk, so a port that appears meanwhile is announced, not missed. If it is
  // met twice, the second subscription is refused and follow returns before adding it again.
  check(snd_seq_connect_from(seq, own_port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE));

  snd_seq_client_info_t* client_info;
  snd_seq_port_info_t* port_info;
  snd_seq_client_info_alloca(&client_info);
  snd_seq_port_info_alloca(&port_info);
  // The query looks for the next higher number, so -1 makes it begin at client 0; the ports below
  // work alike.
  snd_seq_client_info_set_client(client_info, -1);
  while (snd_seq_query_next_client(seq, client_info) >= 0) {
    const int client = snd_seq_client_info_get_client(client_info);
    snd_seq_port_info_set_client(port_info, client);
    snd_seq_port_info_set_port(port_info, -1);
    while (snd_seq_query_next_port(seq, port_info) >= 0) {
      follow(client, snd_seq_port_info_get_port(port_info));
    }
  }

  std::vector<pollfd> watched(
      static_cast<std::size_t>(snd_seq_poll_descriptors_count(seq, POLLIN)));
  snd_seq_poll_descriptors(seq, watched.data(), static_cast<unsigned>(watched.size()), POLLIN);
  // Started last, because read_events uses own_port_ and own_client_.
  reader_ = std::make_unique<ReaderThread>(std::move(watched), [this] { read_events(); });
}

// Joins the thread while the sequencer and decoder it uses still exist.
SequencerReader::~SequencerReader() { reader_.reset(); }

// Subscribes to the port when the page should hear it; a port that went already is skipped.
void SequencerReader::follow(int client, int port) {
  snd_seq_port_info_t* info;
  snd_seq_port_info_alloca(&info);
  if (snd_seq_get_any_port_info(sequencer_.get(), client, port, info) < 0) return;
  if (!is_input_port(snd_seq_port_info_get_capability(info), client, own_client_)) return;
  if (snd_seq_connect_from(sequencer_.get(), own_port_, client, port) < 0) return;
  inputs_.add({port_id(client, port), snd_seq_port_info_get_name(info)});
}

void SequencerReader::read_events() {
  snd_seq_event_t* event = nullptr;
  while (snd_seq_event_input(sequencer_.get(), &event) >= 0 && event != nullptr) {
    if (event->source.client == SND_SEQ_CLIENT_SYSTEM) {
      const auto change = port_change(*event);
      if (!change) continue;
      if (change->started) {
        follow(change->client, change->port);
      } else {
        const std::string prefix = port_id(change->client, change->port);
        // The closing colon keeps client 2 apart from client 20: "seq:20:0" does not start with
        // "seq:2:".
        const std::string client_prefix = "seq:" + std::to_string(change->client) + ":";
        inputs_.remove_where([&](const Input& input) {
          return change->port < 0 ? input.id.starts_with(client_prefix) : input.id == prefix;
        });
      }
      continue;
    }
    if (auto bytes = decoder_.bytes(*event)) {
      inputs_.deliver(port_id(event->source.client, event->source.port), *bytes);
    }
  }
}

}  // namespace midi
