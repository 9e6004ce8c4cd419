/*
 * Looks an image up among the resources linked into the program and decodes it in memory; a
 * missing entry and undecodable data both give an empty pointer.
 */
#include "ui/theme/assets.h"

#include <gdkmm/pixbufloader.h>
#include <gio/gio.h>

#include <memory>

// Made by glib-compile-resources from ui/assets.gresource.xml.
extern "C" GResource* zelvo_assets_get_resource(void);

namespace zelvo::ui {

Glib::RefPtr<Gdk::Pixbuf> loadAssetImage(const std::string& path) {
  const std::string resourcePath = "/zelvo/" + path;
  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
      g_resource_lookup_data(zelvo_assets_get_resource(), resourcePath.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr),
      &g_bytes_unref);
  if (!bytes) return {};
  gsize length = 0;
  const auto* data = static_cast<const guint8*>(g_bytes_get_data(bytes.get(), &length));
  try {
    auto loader = Gdk::PixbufLoader::create();
    loader->write(data, length);
    // Ends the stream before the image is taken: data that stops short throws here, into the catch
    // below.
    loader->close();
    return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    return {};
  }
}

}  // namespace zelvo::ui
