#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/desktop/theme_rule.h"
#include "core/util/async/task.h"
#include "core/util/event_stream.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace zelvo {

// The desktop's light or dark preference and its changes. Main thread only.
class ColorSchemeSource {
 public:
  virtual ~ColorSchemeSource() = default;

  DesktopScheme scheme() const { return scheme_; }
  EventStream<DesktopScheme>& changes() { return changes_; }

 protected:
  // Emits only when the preference changes.
  void update(DesktopScheme scheme);

 private:
  DesktopScheme scheme_ = DesktopScheme::none;
  EventStream<DesktopScheme> changes_;
};

// A preference that changes only when told: desktops that cannot be asked, and tests.
class FixedColorScheme final : public ColorSchemeSource {
 public:
  explicit FixedColorScheme(DesktopScheme scheme = DesktopScheme::none) { update(scheme); }
  void set(DesktopScheme scheme) { update(scheme); }
};

// The desktop portal's "color-scheme" setting (namespace "org.freedesktop.appearance") on the session bus, read once
// and then followed through the portal's change signal. Without a bus or a portal the preference stays none.
class PortalColorScheme final : public ColorSchemeSource {
 public:
  ~PortalColorScheme() override;

  // Reads the current value within `limit`, then listens; never fails.
  static Task<std::unique_ptr<PortalColorScheme>> open(std::chrono::milliseconds limit = std::chrono::seconds(1));

  // The portal's value: 1 prefers dark, 2 prefers light, anything else states no preference.
  static DesktopScheme fromPortalValue(std::uint32_t value);

 private:
  PortalColorScheme() = default;
  static void onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                               GVariant* parameters, void* self);

  GDBusConnection* bus_ = nullptr;
  unsigned subscription_ = 0;
};

}  // namespace zelvo
