/*
 * Answers calls for services this desktop lacks, largely with empty bodies or fixed results. The
 * state that callers can reach lives in function-local statics, made on first use and kept as long
 * as the process: the audio session holder and the two enabled switches. Both start() calls go
 * through FirebaseHost::ensure() and ignore its answer.
 */
#include "core/platform/inert_adapters.h"

namespace zelvo {
namespace {

AudioMode::Session& audioHolder() {
  static AudioMode::Session holder = nullptr;
  return holder;
}

}  // namespace

bool FirebaseHost::ensure() {
  static const bool started = false;
  return started;
}

ValueNotifier<bool>& Analytics::enabled() {
  static ValueNotifier<bool> enabled(true);
  return enabled;
}

void Analytics::start(const std::optional<std::string>& storedSwitch) {
  // An absent value also compares unequal to "0", so analytics stays on when nothing was stored.
  enabled().set(storedSwitch != "0");
  FirebaseHost::ensure();
}

void AudioMode::holdSession(Session session) { audioHolder() = session; }

void AudioMode::letSessionGo(Session session, bool /*start*/) {
  auto& holder = audioHolder();
  // A session that was already replaced cannot release its successor: after holdSession(a) and
  // holdSession(b), letSessionGo(a) leaves b in place, while a null session releases b.
  if (holder != nullptr && (session == nullptr || session == holder)) {
    holder = nullptr;
  }
}

AudioMode::Session AudioMode::holder() { return audioHolder(); }

void VolumeKeys::capture(std::function<void(VolumeKey)> /*onKey*/) {}

std::optional<std::pair<int, int>> VolumeKeys::mediaVolume() { return std::nullopt; }

void VolumeKeys::raiseMediaVolume() {}

void PushTray::clear(const std::vector<std::string>& /*ids*/, bool /*everything*/) {}

void PushTray::clearAll() {}

void StripeSheet::resetCustomer() {}

ValueNotifier<bool>& CrashReports::enabled() {
  static ValueNotifier<bool> enabled(true);
  return enabled;
}

void CrashReports::start() { FirebaseHost::ensure(); }

void CrashReports::record(const std::exception_ptr& /*error*/, std::string_view /*stackTrace*/,
                          const std::map<std::string, std::string>& /*keys*/, std::string_view /*reason*/) {}

void CrashReports::breadcrumb(std::string_view /*text*/) {}

}  // namespace zelvo
