// The host's end of the socket that carries MIDI news to the page, written by the reader threads
// without ever waiting on the page.
#pragma once

#include <mutex>
#include <string_view>
#include <utility>

#include "files/descriptor.h"
#include "midi/news_record.h"

namespace midi {

class NewsSocket {
 public:
  // A connected pair of record sockets: the first end for `attach`, the second for the page's
  // side. Throws std::system_error.
  static std::pair<files::Descriptor, files::Descriptor> pair();

  // News goes to `end` from now on; the end before it is closed.
  void attach(files::Descriptor end);
  void close();

  // Sends `record` whole, or drops it when the page's side has not read for so long that the
  // socket is full (or it is longer than NEWS_RECORD_LIMIT): a reader thread never waits, and
  // records that do go out stay in order. A closed page side closes the socket. Answers whether
  // the record went out.
  bool send(std::string_view record);

 private:
  std::mutex lock_;
  files::Descriptor end_;
};

}  // namespace midi
