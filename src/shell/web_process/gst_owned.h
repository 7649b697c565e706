// Ownership of the GStreamer values that are no GObjects (GStreamer's objects are, and
// shell::Owned holds them): caps, iterators, the GValue an iterator fills and a buffer's mapping.
#pragma once

#include <gst/gst.h>

#include <memory>

namespace web_process {

struct CapsRelease {
  void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
using OwnedCaps = std::unique_ptr<GstCaps, CapsRelease>;

struct IteratorRelease {
  void operator()(GstIterator* iterator) const { gst_iterator_free(iterator); }
};
using OwnedIterator = std::unique_ptr<GstIterator, IteratorRelease>;

// A GValue that is unset when it goes.
class ValueSlot {
 public:
  ValueSlot() = default;
  ValueSlot(const ValueSlot&) = delete;
  ValueSlot& operator=(const ValueSlot&) = delete;
  ~ValueSlot() {
    if (G_IS_VALUE(&value_)) g_value_unset(&value_);
  }
  GValue* get() { return &value_; }

 private:
  GValue value_ = G_VALUE_INIT;
};

// A buffer's memory, mapped while this lives.
class BufferMap {
 public:
  BufferMap(GstBuffer* buffer, GstMapFlags flags)
      : buffer_(buffer), mapped_(gst_buffer_map(buffer, &map_, flags)) {}
  BufferMap(const BufferMap&) = delete;
  BufferMap& operator=(const BufferMap&) = delete;
  ~BufferMap() {
    if (mapped_) gst_buffer_unmap(buffer_, &map_);
  }
  explicit operator bool() const { return mapped_; }
  guint8* data() const { return map_.data; }
  gsize size() const { return map_.size; }

 private:
  GstBuffer* buffer_;
  GstMapInfo map_{};
  bool mapped_;
};

}  // namespace web_process
