// The readers of what earlier runs (or anything else with access to the data folder) left on disk: the phone-list
// snapshot, the remembered accounts, the tokens, the pending prompt, the kept answers and the codec choice. Each
// reads the text as its store gives it; the first byte picks the reader.

#include "core/api/account_vault.h"
#include "core/api/auth_tokens.h"
#include "core/api/kept_answers.h"
#include "core/api/pending_prompt.h"
#include "core/api/video_codec.h"
#include "core/state/device_list_store.h"
#include "core/util/bounded_json.h"
#include "fuzz_input.h"

namespace {

using Json = nlohmann::json;

const zelvo::Instant kNow = zelvo::Instant(std::chrono::seconds(1'790'000'000));

void snapshot(const Json& document) {
  const auto rows = document.find("phones");
  if (rows == document.end() || !rows->is_array()) return;
  for (const Json& row : *rows) {
    try {
      if (auto phone = zelvo::DeviceListStore::phone(row, kNow)) (void)zelvo::DeviceListStore::row(*phone).dump();
    } catch (const std::exception&) {
      // an unreadable copy: logged and forgotten by the store
    }
  }
}

void vault(const Json& list) {
  if (!list.is_array()) return;
  for (const Json& element : list) {
    if (auto account = zelvo::api::ParkedAccount::fromJson(element)) (void)account->toJson().dump();
  }
}

void keptAnswers(const Json& copy) {
  if (!copy.is_object()) return;
  for (const auto& [name, value] : copy.items()) {
    if (auto answer = zelvo::api::KeptAnswer::fromJson(value)) {
      (void)answer->freshAt(kNow);
      (void)answer->toJson().dump();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = zelvo::fuzz::textOf(data, size);
  const std::size_t reader = zelvo::fuzz::takeSelector(text, 6);
  if (reader == 5) {
    if (auto choice = zelvo::api::StoredCodecChoice::tryParse(text)) (void)choice->toJson().dump();
    return 0;
  }
  const Json decoded = zelvo::parseBoundedJson(text);
  if (decoded.is_discarded()) return 0;
  try {
    switch (reader) {
      case 0:
        snapshot(decoded);
        break;
      case 1:
        vault(decoded);
        break;
      case 2:
        (void)zelvo::api::AuthTokens::fromJson(decoded);
        break;
      case 3:
        if (auto prompt = zelvo::api::PendingPrompt::fromJson(decoded)) (void)prompt->fresh();
        break;
      case 4:
        keptAnswers(decoded);
        break;
    }
  } catch (const std::exception&) {
    // these readers' callers take any failure as nothing stored
  }
  return 0;
}
