#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/value_notifier.h"

// Services that mobile builds have and this desktop does not. Each answers exactly what callers rely on.
namespace zelvo {

// The analytics and crash-report backend; none exists here.
class FirebaseHost {
 public:
  FirebaseHost() = delete;
  // Whether the backend started (at most one start per process); always false here.
  static bool ensure();
};

class Analytics {
 public:
  Analytics() = delete;

  static constexpr std::string_view kEnabledKey = "analytics_enabled";

  static ValueNotifier<bool>& enabled();
  // `storedSwitch` is the local store's value of kEnabledKey: "0" turns analytics off, anything else (or none) on.
  static void start(const std::optional<std::string>& storedSwitch);
};

// The platform audio session; only the holder is kept, the platform step does nothing.
class AudioMode {
 public:
  AudioMode() = delete;

  // A streaming session, compared by identity only.
  using Session = const void*;

  static void holdSession(Session session);
  // Lets go when no session is given or the given one holds the audio session.
  static void letSessionGo(Session session = nullptr, bool start = false);
  static Session holder();
};

enum class VolumeKey { up, down };

// Hardware volume keys are never forwarded here.
class VolumeKeys {
 public:
  VolumeKeys() = delete;

  static void capture(std::function<void(VolumeKey)> onKey = {});
  // (current, maximum); never known here.
  static std::optional<std::pair<int, int>> mediaVolume();
  static void raiseMediaVolume();
};

// The system notification tray; the app state keeps one.
class PushTray {
 public:
  void clear(const std::vector<std::string>& ids, bool everything = false);
  void clearAll();
};

class StripeSheet {
 public:
  StripeSheet() = delete;
  static void resetCustomer();
};

// The kinds of offer to install the app; this platform makes none.
enum class InstallOffer { none };

inline constexpr InstallOffer installOffer() { return InstallOffer::none; }

// The facade for a crash-report backend; inert without one.
class CrashReports {
 public:
  CrashReports() = delete;

  static ValueNotifier<bool>& enabled();
  static void start();
  static void record(const std::exception_ptr& error, std::string_view stackTrace,
                     const std::map<std::string, std::string>& keys, std::string_view reason);
  static void breadcrumb(std::string_view text);
};

}  // namespace zelvo
