// The views over service answers: every getter of every view over the decoded input. The shared readers never
// fail; a getter may fail only with the views' own type error.

#include <cstdlib>

#include "core/util/bounded_json.h"
#include "fuzz_input.h"
#include "support/view_getters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvo::api;
  Json decoded = zelvo::parseBoundedJson(zelvo::fuzz::textOf(data, size));
  if (decoded.is_discarded()) return 0;
  (void)_int(&decoded);
  (void)_time(&decoded);
  (void)_isTrue(&decoded);
  if (!decoded.is_object()) return 0;
  const JsonRef json = shareJson(std::move(decoded));
  for (const auto& view : zelvo::test::kViewGetters) {
    for (const auto& getter : view.second) {
      try {
        getter(json);
      } catch (const JsonTypeError&) {
        // the one failure a view may give
      } catch (...) {
        std::abort();
      }
    }
  }
  return 0;
}
