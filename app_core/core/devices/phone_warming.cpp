/*
 * Starts the warm-up of one phone and reports whether that phone is the warm one afterwards.
 */
#include "core/devices/phone_warming.h"

#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"
#include "core/viewer/stream_sizes.h"

namespace zelvo::devices {

bool beginWarming(AppState& state, const std::string& id, WarmStage stage) {
  const models::CloudPhone* phone = state.phones().deviceOrNull(id);
  if (!phone) return false;
  PhoneWarmups& warmups = state.warmups();
  warmups.begin(id, stage,
                viewer::mayAskSessionEarly(*phone, state.phones().serviceCarriesStream(), state.clock().now()));
  // The outcome is read back from the shared warm-ups, since asking for a phone does not by itself
  // prove it is the current one.
  return warmups.current() && warmups.current()->deviceId == id;
}

}  // namespace zelvo::devices
