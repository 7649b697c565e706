// The socket the MIDI news goes to the page through: whole records in order, never a wait.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "midi/news_socket.h"

namespace {

using files::Descriptor;
using midi::NewsSocket;

// The next record at the page's end; empty once the host's end is closed; nothing when none is
// waiting.
std::optional<std::string> next_record(const Descriptor& page_end) {
  // One byte more than the limit, so a record that is too long shows its extra byte instead of
  // being cut to a length that looks right.
  std::string record(midi::NEWS_RECORD_LIMIT + 1, '\0');
  // MSG_DONTWAIT makes an empty queue an error rather than a wait, which becomes nullopt. Zero
  // bytes mean the other end is closed and become an empty string.
  const ssize_t got = ::recv(page_end.get(), record.data(), record.size(), MSG_DONTWAIT);
  if (got < 0) return std::nullopt;
  record.resize(static_cast<std::size_t>(got));
  return record;
}

std::vector<std::string> all_waiting(const Descriptor& page_end) {
  std::vector<std::string> records;
  while (const auto record = next_record(page_end)) {
    // A closed end goes on returning empty records, so without this the loop would not finish.
    if (record->empty()) break;
    records.push_back(*record);
  }
  return records;
}

struct Attached {
  NewsSocket news;
  Descriptor page_end;
  Attached() {
    // The host's end is handed over to news and the page's end stays here, so a test can close or
    // read it by itself.
    auto [host_end, page] = NewsSocket::pair();
    news.attach(std::move(host_end));
    page_end = std::move(page);
  }
};

TEST(MidiNewsSocket, RecordsFromTwoThreadsArriveWholeAndInEachThreadsOrder) {
  Attached socket;
  // Nothing reads until both threads have joined, so all 300 records must fit into the socket's
  // buffer at once.
  constexpr int EACH = 150;
  auto write_from = [&](char thread) {
    for (int i = 0; i < EACH; i++) {
      ASSERT_TRUE(
          socket.news.send(std::string(1, thread) + std::to_string(i) + std::string(40, '.')));
    }
  };
  std::thread first(write_from, 'a');
  std::thread second(write_from, 'b');
  first.join();
  second.join();
  int next[2] = {0, 0};
  for (const std::string& record : all_waiting(socket.page_end)) {
    // The two threads may interleave in any way, so each letter has its own counter: a0 b0 b1 a1
    // passes, a1 before a0 does not.
    int& expected = next[record[0] - 'a'];
    EXPECT_EQ(record, std::string(1, record[0]) + std::to_string(expected) + std::string(40, '.'));
    expected++;
  }
  EXPECT_EQ(next[0], EACH);
  EXPECT_EQ(next[1], EACH);
}

TEST(MidiNewsSocket, AFullSocketDropsWholeRecordsAndTakesMoreOnceRead) {
  Attached socket;
  const std::string record(200, 'x');
  int sent = 0;
  while (socket.news.send(record + std::to_string(sent))) sent++;
  // Sends that stop at once would make the comparisons below nearly empty, so a fair number must
  // have been accepted. The loop leaves sent at the number accepted, which is also the number in
  // the refused record.
  ASSERT_GT(sent, 100);
  EXPECT_FALSE(socket.news.send("dropped"));
  const std::vector<std::string> got = all_waiting(socket.page_end);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(sent));
  // The accepted records are numbered 0 to sent - 1 without a gap, and neither refused record
  // appears among them.
  for (int i = 0; i < sent; i++) EXPECT_EQ(got[i], record + std::to_string(i));
  EXPECT_TRUE(socket.news.send("after"));
  EXPECT_EQ(next_record(socket.page_end), "after");
}

TEST(MidiNewsSocket, ARecordOverTheLimitIsDroppedAndTheNextGoesOut) {
  Attached socket;
  // The limit itself is still allowed. The oversized record leaves nothing behind in the socket,
  // so the next one read is the full-length one.
  EXPECT_FALSE(socket.news.send(std::string(midi::NEWS_RECORD_LIMIT + 1, 'x')));
  EXPECT_TRUE(socket.news.send(std::string(midi::NEWS_RECORD_LIMIT, 'y')));
  EXPECT_EQ(next_record(socket.page_end), std::string(midi::NEWS_RECORD_LIMIT, 'y'));
}

TEST(MidiNewsSocket, AttachingANewEndClosesTheOldOne) {
  Attached socket;
  ASSERT_TRUE(socket.news.send("old"));
  auto [host_end, fresh_end] = NewsSocket::pair();
  socket.news.attach(std::move(host_end));
  ASSERT_TRUE(socket.news.send("new"));
  // What was sent before the change can still be read from the old end, and "new" must not turn up
  // there.
  EXPECT_EQ(all_waiting(socket.page_end), std::vector<std::string>{"old"});
  EXPECT_EQ(next_record(socket.page_end), "");  // the old end reads as closed
  EXPECT_EQ(next_record(fresh_end), "new");
  socket.news.close();
  EXPECT_EQ(next_record(fresh_end), "");
  EXPECT_FALSE(socket.news.send("nowhere"));
}

TEST(MidiNewsSocket, NewsForAPageEndThatWentIsDroppedWithoutASignal) {
  Attached socket;
  socket.page_end.reset();
  // SIGPIPE would by default end the whole test process, so the failed send has to show up as
  // false alone. The same NewsSocket then works again with a new end.
  EXPECT_FALSE(socket.news.send("to nobody"));  // no SIGPIPE either
  auto [host_end, page_end] = NewsSocket::pair();
  socket.news.attach(std::move(host_end));
  EXPECT_TRUE(socket.news.send("to the next page"));
  EXPECT_EQ(next_record(page_end), "to the next page");
}

}  // namespace
