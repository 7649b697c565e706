#include "addons/output_tail.h"

namespace addons {

void OutputTail::append(std::string_view piece) {
  text_.append(piece);
  // Trimmed only when twice the limit is held, so every byte is moved a bounded number of times.
  if (text_.size() > 2 * limit_) keep_last(limit_);
}

std::string OutputTail::take() {
  keep_last(limit_);
  return std::move(text_);
}

void OutputTail::keep_last(std::size_t count) {
  if (text_.size() <= count) return;
  std::size_t cut = text_.size() - count;
  while (cut < text_.size() && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) ++cut;
  text_.erase(0, cut);
}

}  // namespace addons
