#pragma once

#include <functional>
#include <string_view>

namespace zelvo {

// Marks a step of the process's start in the debug log as "startup: <step> @<steady clock in µs>", the first time
// only. The start-up benchmark reads these lines to show where the time before the phones goes.
void startupStep(std::string_view step);

// The start has settled once the first page a user acts on shows its content: the phone list with its answer, or
// the signed-out entry. Work that only prepares for later (warming the media of a first phone) waits for it, so it
// never holds that page back.
void markStartSettled();
// Runs `action` once the start has settled: at once when it has. Main thread only.
void whenStartSettled(std::function<void()> action);

}  // namespace zelvo
