#include "core/util/share_out.h"

#include <chrono>
#include <exception>

#include "core/util/async/cancellation.h"
#include "core/util/async/with_timeout.h"
#include "core/util/method_channel.h"

namespace zelvo {

Task<bool> ShareOut::text(std::string text) { return ShareOut::text(std::move(text), methodChannels(), appClock()); }

Task<bool> ShareOut::text(std::string text, MethodChannels& channels, Clock& clock) {
  const nlohmann::json arguments = {{"text", std::move(text)}, {"subject", "A phone was shared with you"}};
  try {
    co_await withTimeout(std::chrono::seconds(2), channels.invoke("cloudphone/share", "send", arguments), clock);
    co_return true;
  } catch (const Cancelled& cancelled) {
    // Our own time limit means "not shared"; a cancellation from outside belongs to the caller.
    if (!cancelled.timedOut()) throw;
  } catch (const std::exception&) {
  }
  co_return false;
}

}  // namespace zelvo
