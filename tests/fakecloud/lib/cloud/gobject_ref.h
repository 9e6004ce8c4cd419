#pragma once

#include <glib-object.h>

#include <utility>

namespace zelvo::fakecloud {

// Owns one reference to a GObject and drops it when destroyed.
template <typename T>
class GRef {
 public:
  GRef() = default;
  explicit GRef(T* adopted) : object_(adopted) {}  // takes over a reference the caller owned
  static GRef ref(T* object) { return GRef(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
  ~GRef() { reset(); }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  T* object_ = nullptr;
};

}  // namespace zelvo::fakecloud
