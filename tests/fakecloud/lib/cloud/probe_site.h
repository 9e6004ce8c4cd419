#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zelvo::fakecloud {

class FakeCloud;

// The regions' latency probes: `GET /probe/{region}` on an origin of their own (a second port of the double on
// 127.0.0.1, as a region's servers stand apart from the API; the API origin has no probes), answering 204 at once.
// New stream sessions name that origin as their gateway.
// Tests and the program script a region's probe slowed or withheld.
void listenForProbes(FakeCloud& cloud);
std::string probeOrigin(const FakeCloud& cloud);  // http://127.0.0.1:PORT
std::string probeAddress(const FakeCloud& cloud, std::string_view code);
// The answer waits out `delay` on the double's clock (held on a virtual one, counted among `heldAnswers`).
void slowProbe(FakeCloud& cloud, const std::string& code, std::chrono::milliseconds delay);
// The answer starts and never ends, and is not counted as held: the client gives up on its own.
void withholdProbe(FakeCloud& cloud, const std::string& code);

}  // namespace zelvo::fakecloud
