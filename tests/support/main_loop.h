#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zelvo::test {

// Runs the default GLib main context until `done` answers true. Fails the current test and returns false when the
// watchdog deadline passes first, so a hung asynchronous test ends instead of blocking the suite.
bool runLoopUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Runs the default main context until `pending` (names of work still running) is empty. Fails the current test,
// naming what still runs, and returns false when the watchdog deadline passes first.
bool runLoopUntilIdle(const std::function<std::vector<std::string>()>& pending,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Runs the default main context until `done` answers true or `deadline` passes, and says which; never fails the test.
bool runLoopUntilWithin(const std::function<bool()>& done, std::chrono::milliseconds deadline);

// Runs the default main context for `span` of real time, so that work already started (a request reading its
// answer) ends before the test tears down what it uses.
void runLoopFor(std::chrono::milliseconds span);

// Dispatches whatever is ready on the default main context without blocking.
void drainLoop();

}  // namespace zelvo::test
