// Instants as the service writes them: whatever reads must write back and read again as the same instant.

#include <cstdlib>

#include "core/api/dto/instant_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto instant = zelvo::api::parseInstant(zelvo::fuzz::textOf(data, size));
  if (!instant) return 0;
  const std::string written = zelvo::api::formatInstant(*instant);
  if (zelvo::api::parseInstant(written) != instant) std::abort();
  return 0;
}
