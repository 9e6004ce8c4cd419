// The viewer window's reading of one line from the main window that started it, as its link does it, and the
// hand-off read from it written back as a line and read again.

#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"
#include "core/util/virtual_clock.h"
#include "core/viewer_window/viewer_link.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zelvo::ScopedConnection quiet = zelvo::addDebugLogSink([](const std::string&) {});
  static zelvo::VirtualClock clock;
  const std::string_view line = zelvo::fuzz::textOf(data, size);
  zelvo::ViewerLink link([](std::string_view) {}, clock);
  link._line(line);

  const nlohmann::json message = zelvo::parseBoundedJson(line);
  if (!message.is_object()) return 0;
  try {
    const zelvo::ViewerHandoff handoff = zelvo::ViewerHandoff::fromJson(message);
    const nlohmann::json written = zelvo::parseBoundedJson(handoff.toJson().dump());
    (void)zelvo::ViewerHandoff::fromJson(written);
  } catch (const std::invalid_argument&) {
    // a value of the wrong type: the line is dropped
  }
  return 0;
}
