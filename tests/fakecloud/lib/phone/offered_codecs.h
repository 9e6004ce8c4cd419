#pragma once

#include <optional>
#include <string>

namespace zelvo::fakecloud {

// The payload types an offer uses for the codecs the phone can send. The answer must use the offer's numbers.
struct OfferedCodecs {
  std::optional<int> h264;  // packetization-mode 1 preferred
  std::optional<int> opus;
};

OfferedCodecs findOfferedCodecs(const std::string& sdp);

}  // namespace zelvo::fakecloud
