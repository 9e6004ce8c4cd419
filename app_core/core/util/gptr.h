#pragma once

#include <gio/gio.h>

#include <memory>

namespace zelvo {

// Releases one reference of a GLib or GObject value, whichever kind it is.
struct GDeleter {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
  void operator()(GError* error) const { g_error_free(error); }
  void operator()(GSource* source) const { g_source_unref(source); }
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
  void operator()(GUri* uri) const { g_uri_unref(uri); }
  void operator()(char* text) const { g_free(text); }
  template <typename T>
  void operator()(T* object) const {
    g_object_unref(object);
  }
};

// One owned reference to a GLib/GObject value; empty when null.
template <typename T>
using GPtr = std::unique_ptr<T, GDeleter>;

// Takes a new reference to a GObject that someone else owns.
template <typename T>
GPtr<T> gRef(T* object) {
  return GPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

}  // namespace zelvo
