// The realtime channel's reading of one text frame: bounded JSON, then the event, as the channel does it.

#include "core/api/realtime/realtime_event.h"
#include "core/util/bounded_json.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const nlohmann::json message = zelvo::parseBoundedJson(zelvo::fuzz::textOf(data, size));
  if (!message.is_object()) return 0;
  try {
    zelvo::api::RealtimeEvent event = zelvo::api::parseRealtimeEvent(message);
    zelvo::api::RealtimeEvent copy = event;  // the listener gets its own
    (void)copy;
  } catch (const std::exception&) {
    // a malformed event: skipped by the channel
  }
  return 0;
}
