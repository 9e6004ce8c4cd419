// Proxy addresses typed or pasted by the user, one or a list.

#include "core/models/proxy_address.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zelvo::fuzz::textOf(data, size);
  if (auto parts = zelvo::models::parseProxyInput(text)) {
    (void)zelvo::models::proxyAddressProblem(parts->host, parts->port);
  }
  (void)zelvo::models::parseProxyLine(text);
  (void)zelvo::models::parseProxyList(text);
  return 0;
}
