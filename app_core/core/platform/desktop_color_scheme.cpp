/*
 * Follows the desktop's light or dark preference over D-Bus and passes it on as a stream of
 * changes. open connects to the session bus, subscribes to the portal's signal and then asks for
 * the current value. The reply and later signals both go through portalNumber and fromPortalValue
 * into update, the one place that writes the stored preference. A failure or timeout at either
 * step still leaves a usable object, while cancellation by the caller is thrown on.
 */
#include "core/platform/desktop_color_scheme.h"

#include <gio/gio.h>

#include "core/util/async/gio.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"
#include "core/util/gptr.h"

namespace zelvo {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// Older portals wrap the value of Read in one variant more than the setting itself.
std::optional<std::uint32_t> portalNumber(GVariant* value) {
  GPtr<GVariant> held(g_variant_ref(value));
  while (held && g_variant_is_of_type(held.get(), G_VARIANT_TYPE_VARIANT)) {
    // g_variant_get_variant returns a new reference, so the inner value outlives the wrapper that
    // reset releases. A number wrapped twice takes two turns, one already unwrapped takes none.
    held.reset(g_variant_get_variant(held.get()));
  }
  if (!held || !g_variant_is_of_type(held.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(held.get());
}

Task<GDBusConnection*> sessionBus() {
  co_return co_await gioAsync([](GCancellable* cancellable, GAsyncReadyCallback callback,
                                 gpointer data) { g_bus_get(G_BUS_TYPE_SESSION, cancellable, callback, data); },
                              [](GAsyncResult* result, GError** error) { return g_bus_get_finish(result, error); });
}

Task<std::optional<std::uint32_t>> readColorScheme(GDBusConnection* bus) {
  GPtr<GVariant> reply(co_await gioAsync(
      [bus](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_dbus_connection_call(bus, kPortal, kPortalPath, kSettings, "Read",
                               g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                               G_DBUS_CALL_FLAGS_NONE, -1, cancellable, callback, data);
      },
      [bus](GAsyncResult* result, GError** error) { return g_dbus_connection_call_finish(bus, result, error); }));
  if (!reply) co_return std::nullopt;
  GPtr<GVariant> value(g_variant_get_child_value(reply.get(), 0));
  co_return portalNumber(value.get());
}

}  // namespace

void ColorSchemeSource::update(DesktopScheme scheme) {
  if (scheme == scheme_) return;
  // Stored before emitting, so a listener that asks scheme() already sees the new value.
  scheme_ = scheme;
  changes_.emit(scheme);
}

DesktopScheme PortalColorScheme::fromPortalValue(std::uint32_t value) {
  switch (value) {
    case 1:
      return DesktopScheme::dark;
    case 2:
      return DesktopScheme::light;
    default:
      return DesktopScheme::none;
  }
}

PortalColorScheme::~PortalColorScheme() {
  // The connection holds this object's raw pointer as callback data, so the subscription has to
  // end before the object does, and while the bus reference is still held.
  if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  if (bus_) g_object_unref(bus_);
}

Task<std::unique_ptr<PortalColorScheme>> PortalColorScheme::open(std::chrono::milliseconds limit) {
  std::unique_ptr<PortalColorScheme> source(new PortalColorScheme());
  try {
    // The limit applies to each of the two waits separately: with the default of one second, open
    // can take about two.
    source->bus_ = co_await withTimeout(limit, sessionBus());
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  } catch (const std::exception& error) {
    debugLog("theme", std::string("no session bus (") + error.what() + ")");
  }
  if (!source->bus_) co_return source;
  // Subscribed before reading, so a change during the read is not missed. The raw pointer stays
  // valid when the unique_ptr is moved out, because the object itself does not move.
  source->subscription_ = g_dbus_connection_signal_subscribe(
      source->bus_, kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE,
      &PortalColorScheme::onSettingChanged, source.get(), nullptr);
  try {
    if (auto value = co_await withTimeout(limit, readColorScheme(source->bus_))) {
      source->update(fromPortalValue(*value));
    }
  } catch (const Cancelled& cancelled) {
    if (!cancelled.timedOut()) throw;
  } catch (const std::exception& error) {
    debugLog("theme", std::string("no desktop colour scheme (") + error.what() + ")");
  }
  co_return source;
}

void PortalColorScheme::onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                         GVariant* changed, void* self) {
  if (!g_variant_is_of_type(changed, G_VARIANT_TYPE("(ssv)"))) return;
  const char* ns = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  // ns and key are borrowed from changed, but value is a new reference, which held releases on
  // either way out.
  g_variant_get(changed, "(&s&sv)", &ns, &key, &value);
  GPtr<GVariant> held(value);
  if (g_strcmp0(ns, kAppearance) != 0 || g_strcmp0(key, kColorScheme) != 0) return;
  auto number = portalNumber(value);
  static_cast<PortalColorScheme*>(self)->update(fromPortalValue(number.value_or(0)));
}

}  // namespace zelvo
