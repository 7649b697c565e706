// Ownership of GLib objects and values, and the rule that no exception leaves a GLib callback.
#pragma once

#include <glib-object.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

namespace shell {

// Holds one reference to a GObject.
template <typename T>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T* adopted) : object_(adopted) {}
  Owned(Owned&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Owned() {
    if (object_) g_object_unref(object_);
  }
  static Owned ref(T* borrowed) { return Owned(static_cast<T*>(g_object_ref(borrowed))); }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A reference that does not keep its object alive: get() answers null once it is finalized.
template <typename T>
class Weak {
 public:
  explicit Weak(T* object) { g_weak_ref_init(&ref_, object); }
  ~Weak() { g_weak_ref_clear(&ref_); }
  Weak(const Weak&) = delete;
  Weak& operator=(const Weak&) = delete;
  Owned<T> get() { return Owned<T>(static_cast<T*>(g_weak_ref_get(&ref_))); }

 private:
  GWeakRef ref_;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
// Holds one reference to a GVariant.
using OwnedVariant = std::unique_ptr<GVariant, VariantDeleter>;

// A GError out-parameter that frees itself.
class ErrorSlot {
 public:
  ~ErrorSlot() { g_clear_error(&error_); }
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  const char* message() const { return error_ ? error_->message : ""; }

 private:
  GError* error_ = nullptr;
};

// Runs the body of a GLib callback; a failure is reported and goes no further.
template <typename Body>
auto guarded(const char* where, Body body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "sonavell: %s: %s\n", where, failure.what());
  } catch (...) {
    std::fprintf(stderr, "sonavell: %s failed\n", where);
  }
  if constexpr (!std::is_void_v<decltype(body())>) return {};
}

}  // namespace shell
