// The MIDI input layer: raw byte streams, sequencer events, port announcements, the test FIFO.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "midi/input_layer.h"
#include "midi/midi_stream.h"
#include "midi/sequencer_events.h"

namespace {

using midi::Message;
using Messages = std::vector<Message>;

// A new parser for each call, so running status left by one case cannot complete stray data bytes
// in the next.
Messages parsed(const Message& bytes) {
  midi::StreamParser parser;
  Messages out;
  parser.feed(bytes, [&](const Message& m) { out.push_back(m); });
  return out;
}

TEST(MidiStream, CutsBytesIntoWholeMessages) {
  // Messages are expected in the order they become complete, not the order they begin. After 0xB0
  // the data bytes pair up under the same status, so 1 10 1 11 2 12 gives three messages. The
  // clock byte 0xF8 comes out at once, ahead of the note it interrupts, and the note still
  // completes with 100.
  const struct {
    const char* what;
    Message bytes;
    Messages expected;
  } cases[] = {
      {"note on and control change",
       {0x90, 60, 100, 0xB3, 7, 127},
       {{0x90, 60, 100}, {0xB3, 7, 127}}},
      {"running status",
       {0xB0, 1, 10, 1, 11, 2, 12},
       {{0xB0, 1, 10}, {0xB0, 1, 11}, {0xB0, 2, 12}}},
      {"one data byte", {0xC5, 3, 4, 0xD0, 9}, {{0xC5, 3}, {0xC5, 4}, {0xD0, 9}}},
      {"clock inside a message", {0x90, 60, 0xF8, 100}, {{0xF8}, {0x90, 60, 100}}},
      {"system exclusive dropped", {0xF0, 1, 2, 3, 0xF7, 0x80, 60, 0}, {{0x80, 60, 0}}},
      {"system common ends running status",
       {0x90, 1, 2, 0xF2, 5, 6, 7, 8},
       {{0x90, 1, 2}, {0xF2, 5, 6}}},
      {"data before any status", {5, 6, 0xFA}, {{0xFA}}},
      {"a status cuts an unfinished message", {0x90, 60, 0xB0, 7, 1}, {{0xB0, 7, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.bytes), c.expected) << c.what;
}

TEST(MidiStream, AMessageSplitAcrossReadsArrivesWhole) {
  midi::StreamParser parser;
  Messages out;
  const auto keep = [&](const Message& m) { out.push_back(m); };
  // Controller 7 has no value yet, so nothing may come out. In the next read 64 completes it and 8
  // opens a second message under running status, which 65 completes in the third read. Both status
  // and half-filled data must therefore outlive a call to feed.
  parser.feed(Message{0xB0, 7}, keep);
  EXPECT_TRUE(out.empty());
  parser.feed(Message{64, 8}, keep);
  parser.feed(Message{65}, keep);
  EXPECT_EQ(out, (Messages{{0xB0, 7, 64}, {0xB0, 8, 65}}));
}

snd_seq_event_t event() {
  snd_seq_event_t e;
  // The struct starts out uninitialised. The setter macros fill in only some fields, so it is
  // cleared first.
  snd_seq_ev_clear(&e);
  return e;
}

TEST(SequencerEvents, BecomeMidiBytesWithTheirStatus) {
  midi::EventDecoder decoder;
  auto note_on = event();
  snd_seq_ev_set_noteon(&note_on, 2, 60, 100);
  auto note_off = event();
  snd_seq_ev_set_noteoff(&note_off, 2, 60, 0);
  auto control = event();
  snd_seq_ev_set_controller(&control, 0, 7, 127);
  auto second = control;  // the same status again is written out, not left to running status
  auto bend = event();
  // ALSA counts pitch bend from a centre of 0, MIDI from 8192. So 0 becomes 0x2000, sent as the
  // low seven bits 0x00 and then the high seven bits 0x40, and channel 15 gives the status 0xEF.
  snd_seq_ev_set_pitchbend(&bend, 15, 0);
  auto program = event();
  snd_seq_ev_set_pgmchange(&program, 1, 5);
  auto clock = event();
  clock.type = SND_SEQ_EVENT_CLOCK;
  unsigned char sysex_data[] = {0xF0, 0x7E, 0xF7};
  auto sysex = event();
  // The event keeps only a pointer to the bytes, so sysex_data has to live as long as the event is
  // used.
  snd_seq_ev_set_sysex(&sysex, sizeof sysex_data, sysex_data);
  auto announce = event();
  announce.type = SND_SEQ_EVENT_PORT_START;

  EXPECT_EQ(decoder.bytes(note_on), (Message{0x92, 60, 100}));
  EXPECT_EQ(decoder.bytes(note_off), (Message{0x82, 60, 0}));
  EXPECT_EQ(decoder.bytes(control), (Message{0xB0, 7, 127}));
  EXPECT_EQ(decoder.bytes(second), (Message{0xB0, 7, 127}));
  EXPECT_EQ(decoder.bytes(bend), (Message{0xEF, 0x00, 0x40}));
  EXPECT_EQ(decoder.bytes(program), (Message{0xC1, 5}));
  EXPECT_EQ(decoder.bytes(clock), (Message{0xF8}));
  // System exclusive and port announcements have no MIDI bytes to hand on, and nullopt tells that
  // apart from an empty message.
  EXPECT_EQ(decoder.bytes(sysex), std::nullopt);
  EXPECT_EQ(decoder.bytes(announce), std::nullopt);
}

TEST(SequencerEvents, PortAnnouncementsNameThePort) {
  auto start = event();
  start.type = SND_SEQ_EVENT_PORT_START;
  // The address is client 24, port 1. The exit events below are copies of this one and carry the
  // same address.
  start.data.addr = {24, 1};
  auto exit = start;
  exit.type = SND_SEQ_EVENT_PORT_EXIT;
  auto client_gone = start;
  client_gone.type = SND_SEQ_EVENT_CLIENT_EXIT;
  auto note = event();
  snd_seq_ev_set_noteon(&note, 0, 1, 1);

  const auto started = midi::port_change(start);
  // Stops the test here if there is no value, because the next lines dereference the optional.
  ASSERT_TRUE(started);
  EXPECT_TRUE(started->started);
  EXPECT_EQ(midi::port_id(started->client, started->port), "seq:24:1");
  EXPECT_FALSE(midi::port_change(exit)->started);
  // A client that goes takes all its ports with it, so the port is -1 even though the event's
  // address still holds port 1.
  EXPECT_EQ(midi::port_change(client_gone)->port, -1);
  EXPECT_FALSE(midi::port_change(note));
}

TEST(SequencerEvents, OnlyReadablePortsOfOtherClientsAreInputs) {
  constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  // A port needs both READ and SUBS_READ: READ alone is refused, and an extra WRITE does no harm.
  // NO_EXPORT, the system client and the layer's own client, here 128, each rule a port out even
  // when it is readable.
  const struct {
    unsigned capability;
    int client;
    bool input;
  } cases[] = {
      {readable, 24, true},
      {readable | SND_SEQ_PORT_CAP_WRITE, 24, true},
      {SND_SEQ_PORT_CAP_READ, 24, false},
      {SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, 24, false},
      {readable | SND_SEQ_PORT_CAP_NO_EXPORT, 24, false},
      {readable, SND_SEQ_CLIENT_SYSTEM, false},
      {readable, 128, false},  // our own client
  };
  for (const auto& c : cases) {
    EXPECT_EQ(midi::is_input_port(c.capability, c.client, 128), c.input)
        << c.capability << " of " << c.client;
  }
}

bool has_sequencer() { return std::filesystem::exists("/dev/snd/seq"); }

TEST(MidiInputLayer, WithoutASequencerOrTestInputSaysWhy) {
  // Where the sequencer device exists the layer may well open, and there would be no failure to
  // look at.
  if (has_sequencer()) GTEST_SKIP() << "this machine has a sequencer";
  try {
    midi::InputLayer layer({}, std::nullopt);
    FAIL() << "opened";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    EXPECT_TRUE(
        message.starts_with("MIDI is unavailable: the ALSA sequencer could not be opened ("))
        << message;
    EXPECT_TRUE(message.ends_with(")")) << message;
    // The unavailable message with an empty reason is the shortest possible, so a longer text
    // proves that a reason stands between the brackets.
    EXPECT_GT(message.size(), midi::unavailable_message("").size());
  }
}

// Collects what the layer reports from its threads.
struct Collected {
  // Guards messages, which the layer's callback appends to while the test thread waits.
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::pair<std::string, Message>> messages;

  // Gives up after five seconds and returns false, so a lost message fails the test instead of
  // hanging it. The predicate is checked before sleeping, so messages that came earlier count too.
  bool wait_for(std::size_t count) {
    std::unique_lock hold(lock);
    return arrived.wait_for(hold, std::chrono::seconds(5),
                            [&] { return messages.size() >= count; });
  }
};

TEST(MidiInputLayer, ATestFifoIsOneMoreInput) {
  // The process id keeps test runs at the same time apart, since mkfifo fails when the path
  // already exists.
  const auto fifo = std::filesystem::temp_directory_path() / ("midi-" + std::to_string(getpid()));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Collected got;
  {
    // The layer lives in an inner block and got outside it, so the layer is gone before the FIFO
    // is removed and before the object its callback writes to.
    midi::InputLayer layer({nullptr,
                            [&](const std::string& id, const Message& m) {
                              const std::lock_guard hold(got.lock);
                              got.messages.emplace_back(id, m);
                              got.arrived.notify_all();
                            }},
                           fifo);
    const auto inputs = layer.inputs();
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), midi::Input{"test", "Test MIDI input"}),
              inputs.end());
    // The message is cut between two writers: the first leaves 0xB0 7 waiting, the second supplies
    // 100 and then 7 101 under running status. Closing the FIFO in between must not reset the
    // parser.
    for (const Message& chunk : {Message{0xB0, 7}, Message{100, 7, 101}}) {
      // Opening a FIFO for writing blocks until something has it open for reading, which here is
      // the layer.
      const int writer = ::open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::write(writer, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
      ::close(writer);  // a writer that goes ends nothing
    }
    ASSERT_TRUE(got.wait_for(2));
  }
  std::filesystem::remove(fifo);
  const std::lock_guard hold(got.lock);
  EXPECT_EQ(got.messages, (std::vector<std::pair<std::string, Message>>{{"test", {0xB0, 7, 100}},
                                                                        {"test", {0xB0, 7, 101}}}));
}

TEST(MidiInputLayer, ATestInputThatIsNoFifoIsRefused) {
  const auto file =
      std::filesystem::temp_directory_path() / ("midi-file-" + std::to_string(getpid()));
  std::ofstream(file) << "x";
  EXPECT_THROW(midi::InputLayer({}, file), std::runtime_error);
  std::filesystem::remove(file);
}

}  // namespace
