// The gateway link's handling of one received text frame, on a link without a socket (what it would send waits
// in its queue), and the media scan of an answer's SDP.

#include "core/api/gateway/gateway_connection.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zelvo::fuzz::textOf(data, size);
  auto link = zelvo::api::GatewayConnection::pending();
  auto answer = link->negotiate("v=0 offer", "h264");
  link->takeFrame(text);
  (void)zelvo::api::GatewayConnection::mediaForAnswer(text);
  return 0;
}
