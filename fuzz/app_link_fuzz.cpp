// Links handed to the app (the command line, another launch, a pasted or scanned sign-in address).

#include "core/api/app_links.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = zelvo::fuzz::textOf(data, size);
  (void)zelvo::api::AppLinks::target(text);
  (void)zelvo::api::AppLinks::signInRequestId(text);
  return 0;
}
